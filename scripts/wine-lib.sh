# Shell functions for the scripts that run Windows programs under Wine
# (sourced, not run).

# The Windows name of a file on the Linux side. A drive of the prefix that
# stands for the root folder (Wine makes Z: so) names every file without
# asking a Wine program, which can fail under load and print its own error
# where the name should be. Without such a drive, winepath is asked, and its
# answer is taken only when it is a drive path; it is asked again when not.
windows_name() { # <path> [who asks, for the messages]
  local path=$1 who=${2:-$(basename "$0")} prefix=${WINEPREFIX:-$HOME/.wine} link drive answer attempt
  for link in "$prefix"/dosdevices/[a-zA-Z]:; do
    [ -L "$link" ] || continue
    if [ "$(readlink -f "$link")" = / ]; then
      drive=$(basename "$link")
      printf '%s%s\n' "${drive^^}" "${path//\//\\}"
      return 0
    fi
  done
  for attempt in 1 2 3 4 5; do
    answer=$(winepath -w "$path" 2>/dev/null)
    if [[ $answer =~ ^[A-Za-z]:\\ && $answer != *$'\n'* ]]; then
      printf '%s\n' "$answer"
      return 0
    fi
    echo "$who: winepath did not name $path for Windows (attempt $attempt of 5): ${answer:-no answer}" >&2
    sleep "$attempt"
  done
  return 1
}
