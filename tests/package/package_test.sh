#!/usr/bin/env bash
# Builds the two Debian packages from BUILD_DIR's binaries, checks them with dpkg-deb and
# lintian, unpacks them into a throw-away root and runs the game and the service from there.
#   package_test.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli curl; do
  if ! command -v "$tool" >/dev/null; then
    echo "package test skipped: $tool is missing (scripts/install-deps installs it)"
    exit 77
  fi
done
WORK=$(mktemp -d)
SERVICE_PID=""
cleanup() {
  if [ -n "$SERVICE_PID" ]; then kill "$SERVICE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cd "$WORK"
cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >cpack.log 2>&1 || { cat cpack.log; fail "cpack failed"; }
GAME=$(ls out/vortank_*.deb)
SERVICE=$(ls out/vortank-service_*.deb)

# What each package holds and says.
[ "$(dpkg-deb -f "$GAME" Package)" = vortank ] || fail "the game's package is not named vortank"
[ "$(dpkg-deb -f "$SERVICE" Package)" = vortank-service ] || fail "the service's package is not named vortank-service"
dpkg-deb -f "$GAME" Depends | grep -q "libsdl2-2.0-0" || fail "the game's dependencies lack the shared libraries"
dpkg-deb -f "$GAME" Depends | grep -q "fonts-comfortaa" || fail "the game does not depend on its fonts"
for f in fonts-noto-cjk fonts-noto-core fonts-symbola; do
  dpkg-deb -f "$GAME" Depends | grep -q "$f" || fail "the game does not depend on $f, which names in other scripts fall back to"
done
dpkg-deb -f "$GAME" Depends | grep -q "libsdl2-mixer-2.0-0" || fail "the game does not depend on the mixer it loads"
dpkg-deb -f "$GAME" Depends | grep -q "libcurl4" || fail "the game does not depend on the libcurl it loads"
dpkg-deb -f "$SERVICE" Depends | grep -q "libmicrohttpd" || fail "the service's dependencies lack the shared libraries"
dpkg-deb -c "$GAME" | awk '{print $6}' >game.files
dpkg-deb -c "$SERVICE" | awk '{print $6}' >service.files
for f in ./usr/games/vortank ./usr/share/applications/com.vortank.game.desktop \
         ./usr/share/metainfo/com.vortank.game.metainfo.xml ./usr/share/vortank/tuning/ \
         ./usr/share/doc/vortank/copyright; do
  grep -qxF "$f" game.files || fail "the game's package lacks $f"
done
for size in 16 24 32 48 64 128 256 512; do
  grep -qxF "./usr/share/icons/hicolor/${size}x${size}/apps/com.vortank.game.png" game.files || fail "no ${size} px icon"
done
for f in ./usr/bin/vortank-service ./etc/vortank/service.conf ./usr/lib/systemd/system/vortank-service.service \
         ./etc/logrotate.d/vortank-service \
         ./usr/share/vortank-service/skins/00_base.json; do
  grep -qxF "$f" service.files || fail "the service's package lacks $f"
done
mkdir control
dpkg-deb -e "$SERVICE" control
for f in /etc/vortank/service.conf /etc/logrotate.d/vortank-service; do
  grep -qxF "$f" control/conffiles || fail "$f is not a conffile"
done
# The unit's DynamicUser and StateDirectory make the user and the folder.
if grep -Eq "useradd|adduser|mkdir|chown" control/postinst; then fail "postinst makes what the unit gives"; fi

grep -qxF ./usr/share/man/man6/vortank.6.gz game.files || fail "the game's package lacks its man page"
grep -qxF ./usr/share/man/man8/vortank-service.8.gz service.files || fail "the service's package lacks its man page"

lintian --fail-on error "$GAME" "$SERVICE" >lintian.log 2>&1 \
  || { cat lintian.log; fail "lintian found errors"; }
if grep -E "no-manual-page|binary-without-manpage" lintian.log; then fail "lintian misses a man page"; fi

ROOT="$WORK/root"
dpkg-deb -x "$GAME" "$ROOT"
dpkg-deb -x "$SERVICE" "$ROOT"
desktop-file-validate "$ROOT/usr/share/applications/com.vortank.game.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/com.vortank.game.metainfo.xml" >appstream.log 2>&1 \
  || { cat appstream.log; fail "appstreamcli validate"; }
UNIT="$ROOT/usr/lib/systemd/system/vortank-service.service"
grep -qx "DynamicUser=yes" "$UNIT" && grep -qx "StateDirectory=vortank-service" "$UNIT" || fail "the unit's user or state folder"
grep -q "ExecStart=/usr/bin/vortank-service --config /etc/vortank/service.conf" "$UNIT" || fail "the unit's command"

# Each man page holds the installed program's --help, word for word.
for page in usr/games/vortank:6 usr/bin/vortank-service:8; do
  program=${page%:*}
  name=$(basename "$program")
  (unset XDG_DATA_HOME XDG_STATE_HOME XDG_CONFIG_HOME XDG_CACHE_HOME; HOME="~" "$ROOT/$program" --help) \
    | sed "s|$ROOT/$program|$name|" >"$name.help"
  zcat "$ROOT/usr/share/man/man${page#*:}/$name.${page#*:}.gz" | sed -n '/^\.nf$/,/^\.fi$/p' | sed '1d;$d' \
    | sed 's/\\-/-/g; s/^\\&//; s/\\e/\\/g' >"$name.page"
  diff "$name.help" "$name.page" || fail "$name's man page is not its --help"
done

# The installed game, on its installed assets (not the source tree's).
unset VT_ASSETS_DIR
"$ROOT/usr/games/vortank" --simulate 1 >simulate.log 2>&1 || { cat simulate.log; fail "the installed game's --simulate 1"; }
grep -q "^total: 1 matches" simulate.log || { cat simulate.log; fail "no match summary"; }
"$ROOT/usr/games/vortank" --headless --data-dir "$WORK/game" >headless.log 2>&1 &
GAME_PID=$!
# The line comes after the signal handlers are in place.
for _ in $(seq 300); do grep -q "^assets: " headless.log && break; sleep 0.1; done
kill -TERM "$GAME_PID"
wait "$GAME_PID" || { cat headless.log; fail "the installed game did not end cleanly on SIGTERM"; }
grep -qx "assets: $ROOT/usr/share/vortank" headless.log || { cat headless.log; fail "the installed game's assets"; }

# The installed service, with the installed config, on a free port.
"$ROOT/usr/bin/vortank-service" --config "$ROOT/etc/vortank/service.conf" --skins "$ROOT/usr/share/vortank-service/skins" \
  --database "$WORK/players.sqlite" --port 0 --access-log off --seed-if-empty 20 >service.log 2>&1 &
SERVICE_PID=$!
PORT=""
for _ in $(seq 300); do
  PORT=$(sed -n 's/^service: listening on 127.0.0.1 port \([0-9]*\).*/\1/p' service.log)
  [ -n "$PORT" ] && break
  kill -0 "$SERVICE_PID" 2>/dev/null || { cat service.log; fail "the installed service did not start"; }
  sleep 0.1
done
[ -n "$PORT" ] || { cat service.log; fail "the installed service never listened"; }
curl -fsS "http://127.0.0.1:$PORT/healthz" >healthz.txt || { cat service.log; fail "/healthz did not answer"; }
kill -TERM "$SERVICE_PID"
wait "$SERVICE_PID" || { cat service.log; fail "the installed service did not stop cleanly"; }
SERVICE_PID=""
echo "package test: $(basename "$GAME") and $(basename "$SERVICE") built, passed lintian and ran from $ROOT"
