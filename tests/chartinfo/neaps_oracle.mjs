// Independent tide predictions for the stations of stations.json, by the
// @neaps/tide-predictor package (found through NODE_PATH): high and low
// waters (maxima and minima of the current for current stations) and, for
// current stations, the zero crossings of the speed.
//
//   node neaps_oracle.mjs stations.json START_ISO DAYS [tide|current]
//
// Prints lines: "P port kind units reference hw_time lw_time hw_ratio
// lw_ratio hw_add lw_add flood_begins ebb_begins form" for every station, then for
// reference stations "E port type unix level" (type 0 high, 1 low), for
// current stations "S port type unix" (2 rising through zero, 3 falling),
// and "M port name" for a constituent the predictor does not know.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const base = process.env.NODE_PATH || "node_modules";
const lib = await import(
  pathToFileURL(path.join(base, "@neaps/tide-predictor/dist/index.js")).href
);
const [, , jsonPath, startIso, days, only] = process.argv;
const stations = JSON.parse(fs.readFileSync(jsonPath, "utf8"));

const known = {};
for (const k of Object.keys(lib.constituents)) known[k.toLowerCase()] = k;
const alias = { lda2: "lambda2" };
const neapsName = (n) => known[alias[n.toLowerCase()] ?? n.toLowerCase()];

const start = new Date(startIso);
// Margins of a day on both sides so that events near the ends are present.
const from = new Date(start.getTime() - 86400e3);
const to = new Date(start.getTime() + (Number(days) + 1) * 86400e3);
const lines = [];
for (const s of stations) {
  const o = [s.hw_time, s.lw_time, s.hw_ratio, s.lw_ratio, s.hw_add, s.lw_add, s.flood_begins,
             s.ebb_begins].map((v) => v ?? 0);
  // Form number (K1 + O1) / (M2 + S2): above 3 the tide is diurnal.
  const amp = (n) => (s.constituents ?? []).find((c) => c.name === n)?.amplitude ?? 0;
  const semi = amp("M2") + amp("S2");
  const form = semi > 0 ? (amp("K1") + amp("O1")) / semi : 0;
  lines.push(`P ${s.port} ${s.kind} ${s.units} ${s.reference ?? 0} ${o.join(" ")} ${form.toFixed(3)}`);
  if (!s.constituents || (only && s.kind !== only)) continue;
  const cons = [];
  const missing = [];
  for (const c of s.constituents) {
    const name = neapsName(c.name);
    if (!name) missing.push(c.name);
    // The package refers M3 to an argument half a turn from the one the
    // station constants use.
    else cons.push({ name, amplitude: c.amplitude, phase: name === "M3" ? c.phase + 180 : c.phase });
  }
  const predictor = lib.createTidePredictor(cons, { offset: s.datum, prominenceThreshold: 0 });
  const events = predictor
    .getExtremesPrediction({ start: from, end: to })
    .map((e) => [e.time.getTime() / 1000, e.high ? 0 : 1, e.level]);
  const slacks = [];
  if (s.kind === "current") {
    const line = predictor.getTimelinePrediction({ start: from, end: to, timeFidelity: 120 });
    for (let i = 1; i < line.length; i++) {
      const a = line[i - 1], b = line[i];
      if ((a.level < 0) !== (b.level < 0)) {
        const f = a.level / (a.level - b.level);
        const t = a.time.getTime() / 1000 + f * 120;
        slacks.push([t, a.level < 0 ? 2 : 3]);
      }
    }
  }
  for (const m of missing) lines.push(`M ${s.port} ${m}`);
  for (const [t, type, level] of events) lines.push(`E ${s.port} ${type} ${t.toFixed(1)} ${level.toFixed(5)}`);
  for (const [t, type] of slacks) lines.push(`S ${s.port} ${type} ${t.toFixed(1)}`);
}
process.stdout.write(lines.join("\n") + "\n");
