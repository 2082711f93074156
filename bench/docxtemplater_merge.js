// The docxtemplater side of bench_docweave_merge: one Node process filling TEMPLATE once per
// record of RECORDS.json (an array of {placeholder name: value}) into OUT_DIR/NNNN.docx, with
// 【 and 】 as its delimiters so that it reads the same template as Docweave. Prints the
// milliseconds its loop took (modules loaded, template read, every letter filled and written).
// Usage: node docxtemplater_merge.js TEMPLATE.docx RECORDS.json OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const PizZip = require('pizzip');
const Docxtemplater = require('docxtemplater');

const [template, recordsFile, outDir] = process.argv.slice(2);
const start = process.hrtime.bigint();
const content = fs.readFileSync(template, 'binary');
const records = JSON.parse(fs.readFileSync(recordsFile, 'utf8'));
records.forEach((record, i) => {
  const document = new Docxtemplater(new PizZip(content), {
    paragraphLoop: true,
    linebreaks: true,
    delimiters: {start: '【', end: '】'},
  });
  document.render(record);
  const bytes = document.getZip().generate({type: 'nodebuffer', compression: 'DEFLATE'});
  fs.writeFileSync(path.join(outDir, String(i + 1).padStart(4, '0') + '.docx'), bytes);
});
console.log(Number(process.hrtime.bigint() - start) / 1e6);
