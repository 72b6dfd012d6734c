# The front door of the scripts of tools/, sourced by each before it does any work:
#   options_check KNOWN ARG...
# looks at the ARGs that stand where an option may (a script that hands the rest of its words on
# to cmake or ctest gives only its own): --help or -h prints the script's usage on standard output
# and exits 0; a word that starts with '-' and is neither "--", a number nor one of the words of
# KNOWN (blank-separated) is named on standard error, the usage follows, and the script exits 2.
# The usage is the script's leading comment, the lines after "#!" up to the first line that is no
# comment, without their "# ".
options_usage() {
  sed -n '2,/^[^#]/s/^# \{0,1\}\(.*\)/\1/p' "$0"
}

options_check() {
  local known=" $1 " arg
  shift
  for arg in "$@"; do
    case $arg in
      --help | -h)
        options_usage
        exit 0
        ;;
      -- | -[0-9]*) ;;
      -?*)
        if [[ $known != *" $arg "* ]]; then
          echo "$(basename "$0"): unknown option $arg" >&2
          options_usage >&2
          exit 2
        fi
        ;;
    esac
  done
}
