// CSV to tab-separated text with DuckDB (the @duckdb/node-api package):
// every column read as text, no header, written with tabs, no quoting and
// CR LF line ends. DuckDB runs on all cores.
// usage: node duckdb_csv_to_tsv.mjs IN OUT
import { DuckDBInstance } from '@duckdb/node-api';

const [input, output] = process.argv.slice(2);
const quoted = (text) => `'${text.replaceAll("'", "''")}'`;
const db = await DuckDBInstance.create(':memory:');
const connection = await db.connect();
await connection.run(
  `COPY (SELECT * FROM read_csv(${quoted(input)}, header = false, all_varchar = true))
   TO ${quoted(output)} (FORMAT csv, DELIMITER '\t', HEADER false, QUOTE '', NEW_LINE '\r\n')`);
