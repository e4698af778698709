/* CSV to tab-separated text with libcsv, the way a C programmer would use
 * it for quarlen's job: each field written as libcsv hands it over (quotes
 * removed, doubled quotes made one), tabs between the fields, CR LF after
 * each record, through one large stdio buffer.
 * usage: libcsv_to_tsv IN OUT */
#define _GNU_SOURCE /* the unlocked stdio calls */
#include <csv.h>
#include <stdio.h>
#include <stdlib.h>

struct sink {
  FILE *out;
  int fields; /* fields written in the current record */
};

static void end_field(void *text, size_t length, void *data) {
  struct sink *sink = data;
  if (sink->fields++ > 0) putc_unlocked('\t', sink->out);
  fwrite_unlocked(text, 1, length, sink->out);
}

static void end_record(int ends_with, void *data) {
  struct sink *sink = data;
  (void)ends_with;
  fputs_unlocked("\r\n", sink->out);
  sink->fields = 0;
}

int main(int argc, char **argv) {
  static char in_buffer[1 << 18];
  struct csv_parser parser;
  struct sink sink = {NULL, 0};
  FILE *in;
  size_t got;
  if (argc != 3) {
    fputs("usage: libcsv_to_tsv IN OUT\n", stderr);
    return 2;
  }
  in = fopen(argv[1], "rb");
  sink.out = fopen(argv[2], "wb");
  if (in == NULL || sink.out == NULL || csv_init(&parser, 0) != 0) {
    perror("libcsv_to_tsv");
    return 1;
  }
  setvbuf(sink.out, NULL, _IOFBF, 1 << 21);
  while ((got = fread(in_buffer, 1, sizeof in_buffer, in)) > 0) {
    if (csv_parse(&parser, in_buffer, got, end_field, end_record, &sink) != got) {
      fprintf(stderr, "libcsv_to_tsv: %s\n", csv_strerror(csv_error(&parser)));
      return 1;
    }
  }
  csv_fini(&parser, end_field, end_record, &sink);
  csv_free(&parser);
  return fclose(sink.out) == 0 && !ferror(in) ? 0 : 1;
}
