!!ARBfp1.0
# The colour of local parameter 0.
MOV result.color, program.local[0];
END
