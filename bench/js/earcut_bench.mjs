// Times earcut on one polygon for the monotone triangulator's benchmark.
// Standard input: the flat coordinates "x0 y0 x1 y1 ..." on the first line,
// the hole start indices (in points) on the second (may be empty). Argument:
// the number of timed runs. After a warm-up that lets the JIT settle, prints
// the triangle count, then the nanoseconds of each timed run on one line.
import { readFileSync } from "node:fs";
import earcut from "earcut";

const lines = readFileSync(0, "utf8").split("\n");
const coords = lines[0].trim().split(/\s+/).map(Number);
const holes = (lines[1] || "").trim() ? lines[1].trim().split(/\s+/).map(Number) : [];
const runs = Number(process.argv[2] || 10);

let triangles = 0;
for (let i = 0; i < 20; i++) triangles = earcut(coords, holes).length / 3;
const times = [];
for (let i = 0; i < runs; i++) {
  const t0 = process.hrtime.bigint();
  const result = earcut(coords, holes);
  const t1 = process.hrtime.bigint();
  triangles = result.length / 3;
  times.push(Number(t1 - t0));
}
console.log(triangles);
console.log(times.join(" "));
