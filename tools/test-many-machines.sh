#!/usr/bin/env bash
# Tests tools/kuv-many for real: two ssh servers on 127.0.0.1, each on its own port with a
# throw-away host key and a home folder of its own (two machines, as far as the runs can tell),
# a throw-away client key, a dozen images of which one is broken. Every returned file must equal
# a local run's byte for byte, and the exit status must be the count of images not written; then
# the same with ":" (this machine) alone, a host without a job count, and stops by SIGINT,
# SIGTERM, SIGHUP and SIGKILL. Everything lives in one temporary folder, removed at the end with
# both servers stopped. Takes about 25 s; a step of tools/run-tests.sh. Exits 77 (skipped) where
# sshd can't listen on 127.0.0.1 or let this user log in. Needs parallel, openssh-server,
# openssh-client, rsync and procps (installed with apt-get when run as root and missing).
# Usage: bash tools/test-many-machines.sh   (KUV=path tests another kuv)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD

missing=()
for need in parallel:parallel sshd:openssh-server ssh:openssh-client ssh-keygen:openssh-client \
  rsync:rsync pgrep:procps; do
  command -v "${need%%:*}" >/dev/null || [[ -x /usr/sbin/${need%%:*} ]] || missing+=("${need#*:}")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "install these Debian packages first: ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi
if [[ -z ${KUV:-} ]]; then
  source tools/build-folders.sh
  configure_programs
  timeout 1200 cmake --build build/programs --target kuv >/dev/null
  KUV=$tree/build/programs/kuv
fi
export KUV

scratch=$(mktemp -d /tmp/kuv-many.XXXXXX)
server_pids=()
made_privsep=0
cleanup() {
  set +e
  for host in a b; do
    [[ -S $scratch/control-machine-$host ]] && ssh -F "$scratch/ssh_config" -O exit "machine-$host" 2>/dev/null
  done
  for pid in "${server_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  [[ $made_privsep -eq 1 ]] && rmdir /run/sshd
  rm -rf -- "$scratch"
}
trap cleanup EXIT

# sshd run by root insists on its privilege separation folder (empty; Debian's service makes it).
if [[ $(id -u) -eq 0 && ! -d /run/sshd ]]; then
  mkdir -m 0755 /run/sshd
  made_privsep=1
fi

ssh-keygen -q -t ed25519 -N '' -C kuv-many-test -f "$scratch/client"
cat >"$scratch/ssh_config" <<EOF
Host *
  HostName 127.0.0.1
  User $(id -un)
  IdentityFile $scratch/client
  IdentitiesOnly yes
  UserKnownHostsFile $scratch/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
  ServerAliveInterval 5
  ServerAliveCountMax 2
  ControlMaster auto
  ControlPath $scratch/control-%n
  ControlPersist 30
  LogLevel ERROR
EOF

# Starts the server of machine $1 on a free port; its sessions start in, and take as their home,
# a folder of their own, and each command they run is noted in commands-$1.
start_server() {
  local host=$1 home=$scratch/home-$1 port pid
  mkdir "$home"
  ssh-keygen -q -t ed25519 -N '' -C "machine-$host" -f "$scratch/host-$host"
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    cat >"$scratch/sshd-$host.conf" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $scratch/host-$host
PidFile $scratch/sshd-$host.pid
AuthorizedKeysFile $scratch/client.pub
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
# Each job of parallel opens its own connections: the default limit on connections not yet
# logged in drops some of them at random on a loaded machine.
MaxStartups 200
MaxSessions 200
StrictModes no
X11Forwarding no
AllowTcpForwarding no
SetEnv HOME=$home
ForceCommand cd "\$HOME" && printf '%s\\n' "\$SSH_ORIGINAL_COMMAND" >>$scratch/commands-$host && exec "\$SHELL" -c "\$SSH_ORIGINAL_COMMAND"
EOF
    : >"$scratch/sshd-$host.log"
    /usr/sbin/sshd -D -f "$scratch/sshd-$host.conf" -E "$scratch/sshd-$host.log" &
    pid=$!
    for _ in $(seq 50); do
      grep -q 'Server listening' "$scratch/sshd-$host.log" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q 'Server listening' "$scratch/sshd-$host.log"; then
      server_pids+=("$pid")
      printf 'Host machine-%s\n  Port %s\n  HostKeyAlias machine-%s\n' "$host" "$port" "$host" \
        >>"$scratch/ssh_config.hosts"
      echo "machine-$host $(cat "$scratch/host-$host.pub")" >>"$scratch/known_hosts"
      return
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
  done
  echo "skipped: sshd for machine $host can't listen on 127.0.0.1 here:" >&2
  cat "$scratch/sshd-$host.log" >&2
  exit 77
}
start_server a
start_server b
# ssh uses the first value it meets, so the per-host lines go before "Host *".
cat "$scratch/ssh_config.hosts" "$scratch/ssh_config" >"$scratch/ssh_config.all"
mv "$scratch/ssh_config.all" "$scratch/ssh_config"
export PARALLEL_SSH="ssh -F $scratch/ssh_config"
export HOME=$scratch/home-local  # parallel keeps its notes in ~/.parallel
mkdir "$HOME"
for host in a b; do
  if ! timeout 20 ssh -F "$scratch/ssh_config" "machine-$host" true; then
    echo "skipped: no ssh login to machine $host here:" >&2
    cat "$scratch/sshd-$host.log" >&2
    exit 77
  fi
done

# A dozen images of different sizes, with .ipr, .fal, an upper-case header or none (640 x 400),
# in two folders; one image is shorter than its header says.
data=$scratch/data
mkdir -p "$data/photos/more" "$data/support"
cp samples/KUV.PRC samples/KUV.GTH samples/*.tbl samples/*.mtx samples/*.opr "$data/support/"
images=()
for number in $(seq 1 11); do
  folder=photos
  ((number > 6)) && folder=photos/more
  name=$folder/image$number
  ((number == 11)) && name="$folder/image 11 (last)"  # blanks and brackets survive every step
  width=$((20 + number))
  height=$((10 + 2 * number))
  head -c $((width * height * 3)) /dev/urandom >"$data/$name.q0"
  case $((number % 3)) in
    0) printf '%s %s\r\n' "$width" "$height" >"$data/$name.ipr" ;;
    1) printf 'image %s\r\n%s\r\n%s\r\n' "$number" "$width" "$height" >"$data/$name.fal" ;;
    2) printf '%s %s\r\n' "$width" "$height" >"$data/$name.ipr"
       printf 'both\r\n%s %s\r\n' "$width" "$height" >"$data/$name.fal" ;;
  esac
  images+=("$name.q0")
done
head -c $((640 * 400 * 3)) /dev/urandom >"$data/photos/WIDE.q0"
printf '640 400\r\n' >"$data/photos/WIDE.IPR"
images+=(photos/WIDE.q0)
head -c 100 /dev/urandom >"$data/photos/broken.q0"
printf '30 30\r\n' >"$data/photos/broken.ipr"
images+=(photos/broken.q0)
options=(-pWARM -gv1.2)

# The reference: each image run here, one at a time; a failed run leaves no output.
mkdir "$scratch/expected" "$scratch/local"
expected_failures=0
for image in "${images[@]}"; do
  output=$scratch/expected/${image##*/}
  if ! (cd "$scratch/local" && KUVPATH=$data/support "$KUV" "${options[@]}" "$data/$image" \
    "$output" >/dev/null); then
    expected_failures=$((expected_failures + 1))
    rm -f "$output" "${output%.*}.fal" "${output%.*}.ipr"
  fi
done
[[ $expected_failures -eq 1 ]] || { echo "the reference run failed $expected_failures images" >&2; exit 1; }

failures=0
# Runs kuv-many with hosts $1 into folder $2 and compares with the reference.
check_run() {
  local hosts=$1 output=$2 status=0
  (cd "$data" && timeout 300 "$tree/tools/kuv-many" "$hosts" support "$output" "${options[@]}" \
    "${images[@]}") >"$scratch/$output.log" 2>&1 || status=$?
  if [[ $status -ne $expected_failures ]]; then
    echo "FAIL ($hosts): exit status $status, expected $expected_failures" >&2
    cat "$scratch/$output.log" >&2
    failures=$((failures + 1))
  fi
  if ! diff -r "$scratch/expected" "$data/$output" >&2; then
    echo "FAIL ($hosts): the outputs differ from the local run" >&2
    failures=$((failures + 1))
  fi
  if compgen -G "$data/.kuv-many*" >/dev/null; then
    echo "FAIL ($hosts): a work folder is left in the current folder" >&2
    failures=$((failures + 1))
  fi
}
# Checks that nothing but parallel's own (an empty ~/.parallel/tmp) is left on either machine
# after run $1.
check_homes() {  # LABEL
  local host left
  for host in a b; do
    left=$(find "$scratch/home-$host" -mindepth 1 ! -type d; find "$scratch/home-$host" -mindepth 1 \
      -type d ! -path '*/.parallel' ! -path '*/.parallel/tmp')
    if [[ -n $left ]]; then
      echo "FAIL ($1): left on machine $host: $left" >&2
      failures=$((failures + 1))
    fi
  done
}
check_run 2/machine-a,2/machine-b warm
for host in a b; do
  # Each machine logs the commands it ran; an image it sent back shows that it ran a job.
  if ! grep -q -- '--sender .*\.q0$' "$scratch/commands-$host"; then
    echo "FAIL: machine $host ran nothing" >&2
    failures=$((failures + 1))
  fi
done
check_homes warm
check_run : here

# A host without a job count, reached without ssh's connection sharing, as most are: the one
# message is kuv-many's own about the broken image (no warnings of parallel, no rsync errors).
status=0
(cd "$data" && PARALLEL_SSH="$PARALLEL_SSH -o ControlMaster=no -o ControlPath=none" timeout 300 \
  "$tree/tools/kuv-many" machine-a support quiet "${options[@]}" "${images[@]}") \
  >/dev/null 2>"$scratch/quiet.err" || status=$?
if [[ $status -ne $expected_failures || $(cat "$scratch/quiet.err") != \
  "kuv-many: not written: $data/photos/broken.q0" ]] || ! diff -r "$scratch/expected" "$data/quiet" >&2; then
  echo "FAIL (a host without a count): status $status, standard error:" >&2
  cat "$scratch/quiet.err" >&2
  failures=$((failures + 1))
fi
check_homes quiet

# A re-run that fails keeps the good output and its header, here and over ssh; the header is
# found under its DOS name, upper case and cut to 8.
cp "$data/photos/image3.q0" "$data/photos/image3.ipr" "$data/photos/more/"
mv "$data/photos/more/image3.q0" "$data/photos/more/againandagain.q0"
mv "$data/photos/more/image3.ipr" "$data/photos/more/AGAINAND.IPR"
for hosts in : machine-a; do
  output=again-${hosts//[^a-z]/}
  (cd "$data" && "$tree/tools/kuv-many" "$hosts" support "$output" "${options[@]}" \
    photos/more/againandagain.q0) >/dev/null 2>&1 || true
  cp -p "$data/$output/againandagain.q0" "$data/$output/againandagain.ipr" "$scratch/"
  head -c 10 "$data/photos/image3.q0" >"$data/photos/more/againandagain.q0"
  status=0
  (cd "$data" && "$tree/tools/kuv-many" "$hosts" support "$output" "${options[@]}" \
    photos/more/againandagain.q0) >"$scratch/againandagain.log" 2>&1 || status=$?
  if [[ $status -ne 1 ]] || ! cmp -s "$scratch/againandagain.q0" "$data/$output/againandagain.q0" ||
    ! cmp -s "$scratch/againandagain.ipr" "$data/$output/againandagain.ipr"; then
    echo "FAIL ($hosts): a failed re-run did not keep the old output and header (status $status)" >&2
    cat "$scratch/againandagain.log" >&2
    failures=$((failures + 1))
  fi
  if [[ -n $(find "$data/$output" -mindepth 1 ! -name againandagain.q0 ! -name againandagain.ipr) ]]; then
    echo "FAIL ($hosts): more than the old output is left in $output" >&2
    failures=$((failures + 1))
  fi
  cp "$data/photos/image3.q0" "$data/photos/more/againandagain.q0"
done
# An output folder that holds the image is refused for that image, which stays as it was.
status=0
(cd "$data" && "$tree/tools/kuv-many" : support photos/more "${options[@]}" \
  photos/more/againandagain.q0) >/dev/null 2>&1 || status=$?
if [[ $status -ne 1 ]] || ! cmp -s "$data/photos/image3.q0" "$data/photos/more/againandagain.q0"; then
  echo "FAIL: an output that is the input was not refused (status $status)" >&2
  failures=$((failures + 1))
fi

# Stops. Each output folder starts with an earlier run's outputs of another size (4 x 2, under
# the same header names); after a stop each output holds its old pair or its new one, and after
# SIGKILL also possibly headers without their image, never an image beside a header of another
# size. A kuv that takes its time keeps the runs going while the stop comes; a slow mv, the
# placing of the pairs.
printf '#!/bin/sh\nsleep 0.8\nexec %q "$@"\n' "$KUV" >"$scratch/slow-kuv"
mkdir "$scratch/slow-mv"
printf '#!/bin/sh\nsleep 0.15\nexec mv "$@"\n' >"$scratch/slow-mv/mv"
sed -i "s|exec mv|exec $(command -v mv)|" "$scratch/slow-mv/mv"
chmod +x "$scratch/slow-kuv" "$scratch/slow-mv/mv"
mkdir "$scratch/old"
for file in "$scratch/expected"/*; do
  case $file in
    *.q0) head -c 24 /dev/zero >"$scratch/old/${file##*/}" ;;
    *.fal) printf 'old\r\n4\r\n2\r\n' >"$scratch/old/${file##*/}" ;;
    *) printf '4 2\r\n' >"$scratch/old/${file##*/}" ;;
  esac
done

# Starts kuv-many into folder $1 with the environment words $2..., in a session of its own and
# with SIGINT at its default (as from a terminal; a shell's background job ignores it).
start_run() {  # FOLDER [NAME=VALUE...]
  local folder=$1
  shift
  rm -rf "${data:?}/$folder"
  cp -r "$scratch/old" "$data/$folder"
  (cd "$data" && exec env "$@" setsid perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' \
    "$tree/tools/kuv-many" 2/machine-a,2/machine-b support "$folder" "${options[@]}" \
    "${images[@]}") >"$scratch/$folder.log" 2>&1 &
  run_pid=$!
}
# Waits until a machine holds an image of the run that was started, for up to 20 s.
await_jobs() {
  for _ in $(seq 200); do
    compgen -G "$scratch/home-[ab]/.kuv-many-*/[0-9]*" >/dev/null && return
    sleep 0.1
  done
}
# Waits for the run started (process $run_pid) and every process that names its work folder
# to end; returns the run's exit status.
await_run() {
  local status=0
  wait "$run_pid" 2>/dev/null || status=$?
  for _ in $(seq 100); do
    pgrep -f -- ".kuv-many-$(hostname)-$run_pid" >/dev/null || break
    sleep 0.1
  done
  return "$status"
}
killed_runs=()
# Kills the run started, and fails when it had ended already.
kill_run() {  # LABEL
  if ! kill -KILL -- "-$run_pid" 2>/dev/null; then
    echo "FAIL ($1): the run had ended before the SIGKILL" >&2
    failures=$((failures + 1))
  fi
  killed_runs+=("$run_pid")
}
# Checks that each output in folder $2 is its old pair or its new one (or, with $3 = some, its
# headers with no image), and that nothing else is there unless $3 = some.
check_pairs() {  # LABEL FOLDER none|some
  local file image state kind left
  for image in "$scratch/expected"/*.q0; do
    image=${image##*/}
    state=''
    for kind in expected old; do
      cmp -s "$scratch/$kind/$image" "$data/$2/$image" && state=$kind
    done
    [[ -z $state && $3 == some && ! -e $data/$2/$image ]] && state=none
    for file in "$scratch/expected/${image%.*}".*; do
      file=${file##*/}
      [[ $file == "$image" ]] && continue
      case $state in
        none) cmp -s "$scratch/expected/$file" "$data/$2/$file" ||
          cmp -s "$scratch/old/$file" "$data/$2/$file" || state='' ;;
        ?*) cmp -s "$scratch/$state/$file" "$data/$2/$file" || state='' ;;
      esac
    done
    if [[ -z $state ]]; then
      echo "FAIL ($1): $image is not a whole pair:" >&2
      ls -l "$data/$2/${image%.*}".* >&2
      failures=$((failures + 1))
    fi
  done
  left=$(find "$data/$2" -mindepth 1 -name '.*')
  if [[ $3 == none && -n $left ]]; then
    echo "FAIL ($1): left in the output folder: $left" >&2
    failures=$((failures + 1))
  fi
}

# SIGINT, SIGTERM and SIGHUP while the runs go on: kuv-many ends by that signal, having placed
# whole pairs only, and leaves nothing behind.
for signal in INT TERM HUP; do
  start_run "stop-$signal" KUV="$scratch/slow-kuv"
  await_jobs
  sleep 0.5
  kill -s "$signal" "$run_pid"
  status=0
  await_run || status=$?
  if [[ $status -ne $((128 + $(kill -l "$signal"))) ]]; then
    echo "FAIL (SIG$signal): exit status $status" >&2
    cat "$scratch/stop-$signal.log" >&2
    failures=$((failures + 1))
  fi
  check_pairs "SIG$signal" "stop-$signal" none
  check_homes "SIG$signal"
done

# SIGKILL while the runs go on, then while the pairs are placed; the next run on that folder
# removes what both left, here and on the machines, and writes every output.
start_run killed KUV="$scratch/slow-kuv"
await_jobs
kill_run "SIGKILL in the runs"
await_run || true
check_pairs "SIGKILL in the runs" killed some
if [[ -z $(find "$scratch/home-a" "$scratch/home-b" -maxdepth 1 -name '.kuv-many-*') ]]; then
  echo "FAIL (SIGKILL in the runs): no work folder was left to remove" >&2
  failures=$((failures + 1))
fi
mv "$data/killed" "$scratch/killed-first"
start_run killed PATH="$scratch/slow-mv:$PATH"
touch "$scratch/placing"
for _ in $(seq 1500); do
  [[ -n $(find "$data/killed" -mindepth 1 -maxdepth 1 -cnewer "$scratch/placing" ! -name '.*') ]] && break
  sleep 0.02
done
kill_run "SIGKILL in the placing"
await_run || true
check_pairs "SIGKILL in the placing" killed some
cp -r "$scratch/killed-first/." "$data/killed/"  # both runs' leftovers in one folder
status=0
(cd "$data" && timeout 300 "$tree/tools/kuv-many" 2/machine-a,2/machine-b support killed \
  "${options[@]}" "${images[@]}") >"$scratch/after-kill.log" 2>&1 || status=$?
if [[ $status -ne $expected_failures ]] || ! diff -r "$scratch/expected" "$data/killed" >&2; then
  echo "FAIL (the run after SIGKILL): status $status, or outputs or leftovers differ" >&2
  cat "$scratch/after-kill.log" >&2
  failures=$((failures + 1))
fi
check_homes "the run after SIGKILL"
for pid in "${killed_runs[@]}"; do
  if compgen -G "${TMPDIR:-/tmp}/kuv-many-$(hostname)-$pid.*" >/dev/null; then
    echo "FAIL (the run after SIGKILL): the scratch folder of run $pid is left" >&2
    failures=$((failures + 1))
  fi
done

cleanup
trap - EXIT
if pgrep -f -- "$scratch" >&2; then
  echo "FAIL: processes left running" >&2
  failures=$((failures + 1))
fi
if [[ $failures -eq 0 ]]; then
  echo "kuv-many: ${#images[@]} images over two ssh machines and over this one: all as expected"
fi
exit $((failures > 0))
