
# The end-to-end tests against the .exe files. Each program is started by a
# wrapper that runs it under Wine with this leg's prefix; the tests' own
# build is native, as are tmux and the harness.
wine64=$( [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64 || command -v wine64 || command -v wine)
mkdir -p "$e2e/under-wine"
for program in fixer quarlen; do
  cat >"$e2e/under-wine/$program" <<WRAPPER
#!/bin/sh
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' \\
  exec '$wine64' '$PWD/$build/$program.exe' "\$@"
WRAPPER
  chmod +x "$e2e/under-wine/$program"
done
cmake -S . -B "$e2e" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=ON \
  -DBUILD_BENCHMARKS=OFF -DTEST_SET=end-to-end \
  -DFIXER_UNDER_TEST="$PWD/$e2e/under-wine/fixer" \
  -DQUARLEN_UNDER_TEST="$PWD/$e2e/under-wine/quarlen" ${CMAKE_FLAGS:-}
cmake --build "$e2e" -j "$jobs"

# Tests that Wine cannot pass for reasons of its own, not of the programs:
skips=(
)
skip_regex=$(IFS='|'; echo "${skips[*]:-^$}")
(cd "$e2e" && ctest --output-on-failure -j "$jobs" -E "$skip_regex")
