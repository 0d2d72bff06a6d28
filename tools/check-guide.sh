#!/usr/bin/env bash
# Keeps the user's guide true to the program: every file and every dialogue
# excerpt that docs/guide.md quotes must be that of an example or of the
# expected output of its end-to-end case, and every answers file of
# examples/ must be the standard input of an end-to-end case. A quoted block
# follows a marker line:
#   <!-- file: PATH -->           the block is the file, byte for byte;
#   <!-- numbered file: PATH -->  the same after taking off the line numbers
#                                 written as "NN| " in front of each line;
#   <!-- excerpt: PATH -->        the block's lines stand together in the file
#                                 (read as Mac Roman, the program's own bytes).
# PATH is relative to the top of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
guide=docs/guide.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Cuts the guide into its quoted blocks: work/N.kind, work/N.path, work/N.line, work/N.text.
awk -v dir="$work" '
  match($0, /^<!-- (file|numbered file|excerpt): [^ ]+ -->$/) {
    n++; kind = $2; path = $3
    if (kind == "numbered") path = $4
    sub(/:$/, "", kind)
    print kind > (dir "/" n ".kind"); print path > (dir "/" n ".path"); print NR > (dir "/" n ".line")
    want = 1; next
  }
  want == 1 { if ($0 != "```") { print "missing code block after marker at line " NR-1 > "/dev/stderr"; exit 1 }
              want = 2; printf "" > (dir "/" n ".text"); next }
  want == 2 { if ($0 == "```") { want = 0; next } print > (dir "/" n ".text") }
  END { if (want) { print "unterminated block at the end" > "/dev/stderr"; exit 1 } print n + 0 > (dir "/count") }
' "$guide"

count=$(cat "$work/count")
for ((i = 1; i <= count; ++i)); do
  kind=$(cat "$work/$i.kind") path=$(cat "$work/$i.path") line=$(cat "$work/$i.line")
  where="$guide line $line ($kind $path)"
  if [[ ! -f $path ]]; then
    echo "$where: no such file"; fail=1; continue
  fi
  case $kind in
    file)
      cmp -s "$work/$i.text" "$path" || { echo "$where: differs from the file"; diff "$work/$i.text" "$path" | head -5; fail=1; } ;;
    numbered)
      sed -E 's/^ *[0-9]+\| ?//' "$work/$i.text" > "$work/$i.plain"
      cmp -s "$work/$i.plain" "$path" || { echo "$where: differs from the file"; diff "$work/$i.plain" "$path" | head -5; fail=1; } ;;
    excerpt)
      whole=$(iconv -f MACINTOSH -t UTF-8 "$path"; echo x)
      part=$(cat "$work/$i.text"; echo x)
      whole=$'\n'"${whole%x}" part=$'\n'"${part%x}"
      [[ $whole == *"$part"* ]] || { echo "$where: not found in the file"; fail=1; } ;;
    *)
      echo "$where: unknown kind of block"; fail=1 ;;
  esac
done

# Every answers file of the examples is run by an end-to-end case.
while IFS= read -r answers; do
  found=0
  for link in tests/e2e/cases/*/stdin; do
    [[ -L $link && $(readlink -f "$link") == $(readlink -f "$answers") ]] && found=1
  done
  [[ $found == 1 ]] || { echo "$answers: no end-to-end case runs it"; fail=1; }
done < <(find examples -name 'answers*.txt' | sort)

if [[ $fail != 0 ]]; then
  echo "docs/guide.md and the examples have drifted apart"
  exit 1
fi
echo "docs/guide.md: $count quoted blocks checked; every answers file is run by a case"
