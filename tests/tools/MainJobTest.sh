#!/usr/bin/env bash
# tools/main-job.sh against a stub program in a build directory of its own (what is checked is the
# job's reading of the program, not the program); the real phonesim is started by the job as always.
#   MainJobTest.sh MAIN_JOB PHONESIM window   --window ends with a failure unless the program ended
#                                             in order: the stub announces the first picture, then
#                                             ends as each case says
#   MainJobTest.sh MAIN_JOB PHONESIM layers   the headless job keeps each "layers" answer as the
#                                             program wrote it, the indentation that is the depth of
#                                             a layer in the tree included
set -euo pipefail
job=$1
phonesim=$2
mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/build/bin
mkdir -p "$bin"
ln -s "$phonesim" "$bin/phonesim"
touch "$bin/main.pack" "$bin/Marlow.ttf" "$bin/kavlink.dll" "$bin/vtim" "$bin/vtim.jar"
mkdir "$bin/vtsc"
failed=0

if [ "$mode" = window ]; then
  names=("ended in order" "ended with status 3" "killed")
  ends=("exit 0" "exit 3" 'kill -9 $$')
  wants=(0 1 1)
  for i in "${!names[@]}"; do
    printf '#!/usr/bin/env bash\necho "msg NMSG_CORVANE_GET_VIDEO_DATA 0 0"\n%s\n' "${ends[$i]}" >"$bin/CECorvane"
    chmod +x "$bin/CECorvane"
    status=0
    DISPLAY=:stub "$job" "$work/build" --window </dev/null >"$work/out" 2>&1 || status=$?
    if [ "$status" -eq "${wants[$i]}" ]; then
      echo "ok: ${names[$i]}: the job's status $status"
    else
      echo "FAILED: ${names[$i]}: the job's status $status, not ${wants[$i]}; its output:"
      cat "$work/out"
      failed=1
    fi
  done
  exit $failed
fi

# The stub answers "layers" with a tree three deep, a text with blanks in it among them, and
# "screen FILE" with the file and its line. After the first picture it passes every state at once:
# the job takes each picture when it reads the state's message, whatever else is on the way.
answer=$work/answer
printf '%s\n' '1 CMainDlg CMainDlg 0,0,800,480' '  2 USB_OUT CWceUiLayer 0,0,800,480' \
  '    3 - CWceUiButton 10,20,110,60 "text with blanks  "' '  4 corvane_version CWceUiText 0,460,80,480' >"$answer"
cat >"$bin/CECorvane" <<STUB
#!/usr/bin/env bash
first=1
while IFS= read -r command; do
  case \$command in
    layers) cat "$answer"; echo end ;;
    "screen "*)
      : >"\${command#screen }"
      echo "\$command"
      if [ -n "\$first" ]; then
        first=
        printf '%s\n' "msg CORVAN_WM_CONNECT_STEP 0 20" "msg CORVAN_WM_CONNECT_STEP 0 100" \
          "msg NMSG_CORVANE_GET_VIDEO_DATA 0 0"
      fi
      ;;
    quit) exit 0 ;;
  esac
done
STUB
chmod +x "$bin/CECorvane"
status=0
"$job" "$work/build" </dev/null >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: the job's status $status; its output:"
  cat "$work/out"
  exit 1
fi
screens=$work/build/main-run/screens
for name in 1-waiting 2-linking-20 3-starting 4-video; do
  if cmp -s "$answer" "$screens/$name.layers"; then
    echo "ok: $name.layers is the program's answer"
  else
    echo "FAILED: $name.layers is not the program's answer:"
    diff "$answer" "$screens/$name.layers" || true
    failed=1
  fi
done
exit $failed
