#!/usr/bin/env bash
# Builds the PE fixtures of the deployment tests with the mingw-w64 cross
# tool chain: real 32-bit executables and DLLs whose linker image version
# carries the stamp the tools read.
#   build-pe-fixtures.sh SOURCE_DIR OUTPUT_DIR
# OUTPUT_DIR/peek: d.dll 592.4 and m.exe 600.13 importing it, as the linker
#   left them (4D 5A 90 00 at their start).
# OUTPUT_DIR/kov: like the system's own images, 4D 5A 80 00 at their start;
#   KOV run-time 0x250 / Java index 4: kvrt2504.dll, kvcl2504.dll,
#     kawt2504.dll, kswg2504.dll, bindor250.dll, ncomp250.dll
#   newer/kvrt2504.dll 0x251, older/kvrt2504.dll 0x24F, idx5/kvrt2504.dll
#     index 5
#   application 0x250 / 4: app.exe (imports util.dll, kvrt2504.dll and
#     kawt2504.dll), util.dll (imports kvrt2504.dll), tool.exe (imports
#     kvrt2504.dll)
#   other.exe 0x251 / 4, old.exe 0x101 / 4 (imports kvrt2504.dll)
set -euo pipefail
src=$(realpath "$1")
out=$2
cc() { i686-w64-mingw32-gcc -O1 -s "$@"; }
# A stamp: the linker's image version major.minor.
ver() { echo "-Wl,--major-image-version,$1,--minor-image-version,$2"; }

work=$out.tmp
rm -rf "$work" "$out"
mkdir -p "$work/peek" "$work/kov/newer" "$work/kov/older" "$work/kov/idx5"

cd "$work/peek"
cc -shared -o d.dll "$src/d.c" $(ver 592 4)
cc -o m.exe "$src/m.c" d.dll $(ver 600 13)

cd "$work/kov"
for dll in kvrt2504 kvcl2504 kawt2504 kswg2504 bindor250 ncomp250; do
  cc -shared -o $dll.dll "$src/rt.c" $(ver 592 4)
done
cc -shared -o newer/kvrt2504.dll "$src/rt.c" $(ver 593 4)
cc -shared -o older/kvrt2504.dll "$src/rt.c" $(ver 591 4)
cc -shared -o idx5/kvrt2504.dll "$src/rt.c" $(ver 592 5)
cc -shared -o util.dll "$src/util.c" kvrt2504.dll $(ver 592 4)
cc -o app.exe "$src/app.c" util.dll kvrt2504.dll kawt2504.dll $(ver 592 4)
cc -o tool.exe "$src/tool.c" kvrt2504.dll $(ver 592 4)
cc -o other.exe "$src/other.c" $(ver 593 4)
cc -o old.exe "$src/tool.c" kvrt2504.dll $(ver 257 4)
find . -name '*.dll' -o -name '*.exe' | while read -r f; do
  printf '\200' | dd of="$f" bs=1 seek=2 count=1 conv=notrunc status=none
done

cd /
mv "$work" "$out"
