// The symbol file split with DuckDB (the @duckdb/node-api package): each
// record's columns 2, 7, 4, 5, 6, 3, 8 as text, with CR LF, into a folder
// per symbol prefix (the first six characters in capitals) by
// COPY ... (PARTITION_BY ...), as DuckDB lays out partitions:
// OUT/f=ABC/data_0.csv. DuckDB runs on all cores.
// usage: node duckdb_split.mjs DATA_OUT OUT_FOLDER
import { DuckDBInstance } from '@duckdb/node-api';

const [input, output] = process.argv.slice(2);
const quoted = (text) => `'${text.replaceAll("'", "''")}'`;
const db = await DuckDBInstance.create(':memory:');
const connection = await db.connect();
await connection.run(
  `COPY (SELECT upper(substr(column0, 1, 6)) AS f, column1, column6, column3,
                column4, column5, column2, column7
         FROM read_csv(${quoted(input)}, header = false, all_varchar = true))
   TO ${quoted(output)} (FORMAT csv, HEADER false, NEW_LINE '\r\n', PARTITION_BY (f))`);
