#!/bin/sh
# Prints the number of processors online: nproc where coreutils has it,
# else getconf (macOS and the BSDs).
nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2
