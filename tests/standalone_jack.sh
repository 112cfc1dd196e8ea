#!/usr/bin/env bash
# The standalone on a JACK server: the test starts a private dummy server of its own
# (JACK_DEFAULT_SERVER names it, so no other server is touched) and stops it at the
# end. With the setup saved for JACK, the program's ports appear on the server under
# "ZORVIK" within 10 s; a tone sent into its inputs comes out of its processing
# exactly at the latency it reports; and at the quit the setup is saved again as the
# running JACK device gives it.
set -u
app="$1"
probe="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/standalone_common.sh"
command -v jackd >/dev/null || fail "jackd is missing (scripts/install-dependencies.sh installs it)"

export JACK_DEFAULT_SERVER="zorvik-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
server=""
stop_server()
{
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
}
trap 'cleanup; stop_server' EXIT

# A period of 256 frames: a busy test machine meets its cycles without realtime scheduling.
jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
server=$!
jack_wait -w -t 10 > /dev/null 2>&1 || { cat "$work/jackd.log" >&2; fail "the dummy server did not start"; }

home="$work/home"
settings="$home/.config/ZORVIK/ZORVIK.settings"
mkdir -p "$home/.config/Zorvik Audio/ZORVIK"
printf 1 > "$home/.config/Zorvik Audio/ZORVIK/hasSeenWelcomeScreen.settings"
HOME="$home" "$probe" settings "$settings" off || fail "the probe wrote no settings file"

HOME="$home" ZORVIK_UPDATE_URL="http://127.0.0.1:9" "$app" > "$work/app.log" 2>&1 &
pid=$!

ports=""
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the application exited at start-up"; }
    ports="$(jack_lsp 2>/dev/null | grep '^ZORVIK:' | tr '\n' ' ')"
    case "$ports" in *ZORVIK:in_1*ZORVIK:out_1*) break ;; esac
    sleep 0.2
done
case "$ports" in
    *ZORVIK:in_1*ZORVIK:out_1*) echo "ports on the server: $ports" ;;
    *) jack_lsp >&2; fail "no ZORVIK ports on the server after 10 s" ;;
esac

# The dummy server runs without realtime scheduling, so on a busy machine a cycle can
# miss its time and break up the tone on its way; that is the server's miss, not the
# processing's, and the tone is sent again (up to three times).
if [ "${ZORVIK_CHECK_TONE:-1}" = 1 ]; then
    passed=0
    for _ in 1 2 3; do
        if HOME="$home" "$probe" tone "$settings"; then passed=1; break; fi
    done
    [ "$passed" = 1 ] || fail "the tone did not pass through the standalone as it should"
fi

# Quit once the window is up (the quit request is handled from then on).
for _ in $(seq 1 100); do
    [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)" ] && break
    sleep 0.2
done
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$work/app.log" >&2; fail "ended with status $status"; }

setup="$(python3 "$here/support/standalone_state.py" --all "$settings" | grep '^audioSetup ')"
echo "saved: $setup"
case "$setup" in
    *'audioDeviceRate="48000.0"'*'deviceType="JACK"'*) ;;
    *) fail "the JACK setup was not saved again at the quit" ;;
esac
exit 0
