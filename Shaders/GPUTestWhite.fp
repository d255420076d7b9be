!!ARBfp1.0
MOV result.color, {1, 1, 1, 1};
END
