#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that the program, its menu entry, its icon
# and its manual are there and pass the desktop's and man's own checks, and that the installed
# program renders without a display.
# Arguments: the build folder, then the render options the icon was drawn with.
set -uo pipefail
build=$1
shift
iconoptions=("$@")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

if ! cmake --install "$build" --prefix "$prefix" >/dev/null; then
  echo "FAIL: cmake --install"
  exit 1
fi

program=bin/fractal-viewer
entry=share/applications/fractal-viewer.desktop
icon=share/icons/hicolor/256x256/apps/fractal-viewer.png
manual=share/man/man1/fractal-viewer.1
for f in "$program" "$entry" "$icon" "$manual"; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/$program" ] || fail "$program cannot be run"

# The menu entry: valid without even a hint, starting the installed program with its icon.
report=$(desktop-file-validate "$prefix/$entry" 2>&1) || fail "desktop-file-validate failed"
[ -z "$report" ] || fail "desktop-file-validate: $report"
exec_line=$(grep '^Exec=' "$prefix/$entry" | cut -d= -f2)
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not the installed program"
# Files open with it: a file manager offers it for PNG files and hands it the one file chosen
# (%f, and no other field code); nothing makes it the default application of a type.
codes=$(grep -o '%[a-zA-Z]' <<<"$exec_line" | tr -d '\n')
[ "$codes" = %f ] || fail "Exec=$exec_line does not take one file alone (%f)"
mime=$(grep '^MimeType=' "$prefix/$entry" | cut -d= -f2)
[[ ";$mime" == *";image/png;"* ]] || fail "MimeType=$mime does not offer it for PNG files"
defaults=$(find "$prefix" -name mimeapps.list -o -name defaults.list)
[ -z "$defaults" ] || fail "the install sets a default application: $defaults"
icon_name=$(grep '^Icon=' "$prefix/$entry" | cut -d= -f2)
[ "$icon_name.png" = "$(basename "$icon")" ] || fail "Icon=$icon_name is not the installed icon"

# The icon: a PNG file of 256 x 256 pixels (the IHDR's width and height, big-endian).
signature=$(od -An -tx1 -N8 "$prefix/$icon" | tr -d ' \n')
[ "$signature" = 89504e470d0a1a0a ] || fail "the icon is no PNG file ($signature)"
size=$(od -An -tu1 -j16 -N8 "$prefix/$icon" | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 1 0 0 0 1 0" ] || fail "the icon is not 256 x 256 pixels ($size)"
# Drawn by the program: the installed one, without a display, draws the same file again.
if env -u DISPLAY -u SDL_VIDEODRIVER "$prefix/$program" --render "$prefix/again.png" \
       "${iconoptions[@]}" 2>"$prefix/render.err"; then
  cmp -s "$prefix/again.png" "$prefix/$icon" || fail "the installed program draws another icon"
else
  fail "the installed program cannot render: $(cat "$prefix/render.err")"
fi

# The manual: man renders it without a warning, with every section, and names every option
# the command line's help names.
page=$(LC_ALL=C MANWIDTH=80 man --warnings=w -l "$prefix/$manual" 2>"$prefix/warnings")
[ -s "$prefix/warnings" ] && fail "man -l warns: $(cat "$prefix/warnings")"
for section in NAME SYNOPSIS DESCRIPTION "THE DRAWING WINDOW" "THE CONTROL WINDOW" "SAVE PNG" \
               "RENDERING FROM THE COMMAND LINE" "EXIT STATUS"; do
  grep -q "^$section\$" <<<"$page" || fail "the manual has no section $section"
done
options=$("$prefix/$program" --help | grep -o -- '--[a-z]\+' | sort -u)
[ -n "$options" ] || fail "the help names no option"
for option in $options; do
  grep -q -- "$option" <<<"$page" || fail "the manual does not name $option"
done

# The limits the manual states are those the program keeps: a record of as many bytes as the
# page says is read, one of a byte more refused, and the page has no placeholder left.
grep -q '@[A-Z_]*@' "$prefix/$manual" && fail "the manual holds a placeholder: $(grep -o '@[A-Z_]*@' "$prefix/$manual" | head -1)"
limit=$(tr -s ' \n' ' ' <<<"$page" | grep -o 'at most [0-9]\+ bytes' | grep -o '[0-9]\+')
if [ -z "$limit" ]; then
  fail "the manual states no record limit"
else
  head=$'format = 1\npicture = sierpinski\n#'
  for extra in 0 1; do
    record="$prefix/record-$extra.txt"
    { printf '%s' "$head"; head -c $((limit - ${#head} - 1 + extra)) /dev/zero | tr '\0' x
      printf '\n'; } >"$record"
    [ "$(stat -c %s "$record")" -eq $((limit + extra)) ] || fail "the test's record has another size"
    "$prefix/$program" --print-location "$record" >/dev/null 2>"$prefix/limit.err"
    got=$?
    if [ $extra -eq 0 ] && [ $got -ne 0 ]; then
      fail "a record of the manual's $limit bytes is refused: $(cat "$prefix/limit.err")"
    fi
    if [ $extra -eq 1 ] && [ $got -eq 0 ]; then
      fail "a record of $((limit + 1)) bytes, past the manual's limit, is read"
    fi
  done
fi

[ $status -eq 0 ] && echo "install tree in order"
exit $status
