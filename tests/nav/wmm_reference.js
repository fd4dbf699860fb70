// Declination of the World Magnetic Model 2015 by the npm package
// "geomagnetism" (an independent implementation of the model), for the
// magnetic-variation sweep of test_nav. Reads lines "dt lat lon alt" (years
// after 2015.0, degrees, degrees, km) and prints one declination per line.
// Usage: node wmm_reference.js NODE_MODULES_DIR < points
const root = process.argv[2];
const Model = require(root + '/geomagnetism/lib/model.js');
const base = require(root + '/geomagnetism/data/wmm-2015.json');
const input = require('fs').readFileSync(0, 'utf8').trim().split('\n');
const out = [];
for (const line of input) {
  const [dt, lat, lon, alt] = line.trim().split(/\s+/).map(Number);
  // The model at epoch + dt, without the package's own date handling.
  const m = new Model(Object.assign({}, base, {
    main_field_coeff_g: base.main_field_coeff_g.map((g, i) => g + dt * base.secular_var_coeff_g[i]),
    main_field_coeff_h: base.main_field_coeff_h.map((h, i) => h + dt * base.secular_var_coeff_h[i]),
  }));
  out.push(m.point([lat, lon, alt]).decl.toPrecision(15));
}
process.stdout.write(out.join('\n') + '\n');
