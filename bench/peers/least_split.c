/* The least a program can do for choice 1 on the benchmark's data.out, as
 * the floor beside fixer: the records cut at their commas by memchr, the
 * columns copied in the line's order into one buffer, and each
 * file created, written from that buffer and closed when the symbol changes.
 * No check of any kind (the records are taken to be the generator's, each
 * symbol once, up to 31 bytes); a failed call ends it with status 1.
 * usage: least_split (in the folder of data.out) */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 16, kOut = 1 << 20 };

static char out[kOut];
static size_t used;
static int fd = -1;

static void write_out(void) {
  if (used > 0 && write(fd, out, used) != (ssize_t)used) exit(1);
  used = 0;
}

static void close_file(void) {
  if (fd < 0) return;
  write_out();
  if (close(fd) != 0) exit(1);
  fd = -1;
}

int main(void) {
  /* The columns of a line: 2, 7, 4, 5, 6, 3 and 8 of the record. */
  static const int order[7] = {0, 5, 2, 3, 4, 1, 6};
  static char in_buffer[2 * kBlock];
  char symbol[32] = "";
  size_t symbol_size = 0, have = 0;
  ssize_t got;
  int in = open("data.out", O_RDONLY);
  if (in < 0) return 1;
  while ((got = read(in, in_buffer + have, kBlock)) > 0) {
    char *p = in_buffer, *end = in_buffer + have + got;
    for (char *nl; (nl = memchr(p, '\n', end - p)) != NULL; p = nl + 1) {
      char *quote = memchr(p + 1, '"', nl - p - 1);
      size_t size = quote - p - 1;
      if (size != symbol_size || memcmp(symbol, p + 1, size) != 0) {
        char name[16];
        size_t prefix = size < 6 ? size : 6;
        close_file();
        memcpy(symbol, p + 1, size);
        symbol_size = size;
        memcpy(name, symbol, prefix);
        memcpy(name + prefix, ".ASC", 5);
        fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) return 1;
      }
      char *field[7], *s = quote + 2;
      size_t length[7];
      for (int i = 0; i < 7; i++) {
        char *stop = i < 6 ? memchr(s, ',', nl - s) : nl - 1; /* the last one ends at CR */
        field[i] = s;
        length[i] = stop - s;
        s = stop + 1;
      }
      if (used + (nl - p) + 2 > kOut) write_out();
      for (int i = 0; i < 7; i++) {
        memcpy(out + used, field[order[i]], length[order[i]]);
        used += length[order[i]];
        out[used++] = i < 6 ? ',' : '\r';
      }
      out[used++] = '\n';
    }
    have = end - p;
    memmove(in_buffer, p, have);
  }
  if (got < 0) return 1;
  close_file();
  return 0;
}
