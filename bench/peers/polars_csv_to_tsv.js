// CSV to tab-separated text with Polars (the nodejs-polars package), as its
// documentation shows a conversion: the whole file read into a data frame
// (every column as text, no header), then written with tabs, no quoting
// and CR LF line ends. Polars reads on all cores.
// usage: node polars_csv_to_tsv.js IN OUT
const pl = require('nodejs-polars');

const [input, output] = process.argv.slice(2);
pl.readCSV(input, { hasHeader: false, inferSchemaLength: 0 })
  .writeCSV(output, { separator: '\t', includeHeader: false, quoteStyle: 'never', lineTerminator: '\r\n' });
