#!/usr/bin/env bash
# Cross-builds the compiled libraries of the Windows build from Debian 12's own source packages
# (the versions pinned below) and gathers the header-only ones from the Debian packages of the
# Linux build. Everything lands in a cache folder outside the work tree, keyed by the pins, the
# compiler, this script and its patches, so a machine builds them once. The zone database of
# Debian's tzdata comes along for the Windows programs to carry. Prints the prefix on its last line.
#
#   VELLUMAR_WIN32_CACHE  cache root (default: $XDG_CACHE_HOME or ~/.cache, then vellumar-win32)
#   JOBS                  parallel compile jobs (default 4)
set -euo pipefail

# Debian 12 source packages, pinned.
SQLITE=sqlite3=3.40.1-2+deb12u2
LIBARCHIVE=libarchive=3.6.2-1+deb12u5
RE2=re2=20220601+dfsg-1
BROTLI=brotli=1.0.9-2+deb12u1
CURL=curl=7.88.1-10+deb12u15
GTEST=googletest=1.12.1-0.2
HTTPLIB=cpp-httplib=0.11.4+ds-1+deb12u1
UTF8PROC=utf8proc=2.8.0-1
PINS="$SQLITE $LIBARCHIVE $RE2 $BROTLI $CURL $GTEST $HTTPLIB $UTF8PROC"
# The archive serves the upstream tarball of this one without its Debian part (patches and
# packaging, which the build here does not use): it is fetched on its own and built as it stands.
LIBICAL=libical3=3.0.16-1
LIBICAL_ORIG=libical3_3.0.16.orig.tar.gz

HOST=x86_64-w64-mingw32
CC=$HOST-gcc-posix
CXX=$HOST-g++-posix
jobs=${JOBS:-4}
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/mingw-w64.cmake

root=${VELLUMAR_WIN32_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellumar-win32}
header_versions=$(dpkg-query -W -f='${Package}=${Version} ' nlohmann-json3-dev libfmt-dev \
  libhowardhinnant-date-dev libtomlplusplus-dev tzdata)
patches=$here/patches
key=$( { echo "$PINS $LIBICAL $header_versions"; $CXX --version | head -1;
  cat "$0" "$toolchain" "$patches"/*.patch; } |
  sha256sum | cut -c1-16)
prefix=$root/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$root"
exec 9>"$root/.lock"
flock 9  # two builds at once would only do the same work twice
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
work=$(mktemp -d "$root/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
mkdir -p "$stage/include" "$stage/lib"
log=$work/log
say() { echo "win32 deps: $*" >&2; }

# A private apt configuration with the deb-src lines of the same release: the machine's own
# sources stay as they are, and no root is needed.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root")
say "fetching the source packages"
apt-get "${apt_opts[@]}" update >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
mkdir -p "$work/src"
# shellcheck disable=SC2086
(cd "$work/src" && apt-get "${apt_opts[@]}" source $PINS) >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "$LIBICAL") >"$log" 2>&1 || true
[ -f "$work/src/$LIBICAL_ORIG" ] || { cat "$log" >&2; exit 1; }
tar xzf "$work/src/$LIBICAL_ORIG" -C "$work/src"
src() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1; }
# What the Windows builds of these libraries get wrong for this program; each patch says why.
# A patch is named after the source it applies to: libarchive-*.patch, libical-*.patch.
for p in "$patches"/*.patch; do
  name=${p##*/}
  patch -d "$(src "${name%%-*}")" -p1 --quiet <"$p" || { say "patch $p failed"; exit 1; }
done

cmake_configure() {  # name source-dir cmake-args...
  local name=$1 dir=$2
  shift 2
  say "building $name"
  cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; exit 1; }
}
cmake_build() {  # name source-dir cmake-args...: configure, build everything, install
  cmake_configure "$@"
  cmake --build "$work/build-$1" -j "$jobs" >>"$work/$1.log" 2>&1 &&
    cmake --install "$work/build-$1" >>"$work/$1.log" 2>&1 ||
    { tail -40 "$work/$1.log" >&2; exit 1; }
}

# SQLite: the amalgamation is generated with the host's tools, then compiled for Windows.
build_sqlite() {
  local dir
  dir=$(src sqlite3)
  say "building sqlite3"
  mkdir -p "$work/build-sqlite"
  (cd "$work/build-sqlite" && "$dir/configure" --disable-tcl >/dev/null 2>&1 &&
    make sqlite3.c >/dev/null 2>&1 &&
    $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_ENABLE_FTS5 \
      -c sqlite3.c -o sqlite3.o &&
    $HOST-ar rcs "$stage/lib/libsqlite3.a" sqlite3.o &&
    cp sqlite3.h "$dir/src/sqlite3ext.h" "$stage/include/") || { say "sqlite3 failed"; exit 1; }
}

build_sqlite &
sqlite_job=$!

zlib_args=(-DZLIB_INCLUDE_DIR=/usr/$HOST/include -DZLIB_LIBRARY=/usr/$HOST/lib/libz.a)

# libarchive: zip, tar and gzip need only zlib; every other codec and the tools stay out. Its
# probe of zlib's calling convention runs a program, which a cross build cannot: the answer
# for Debian's mingw zlib (no ZLIB_WINAPI) is given.
cmake_configure libarchive "$(src libarchive)" "${zlib_args[@]}" \
  -DZLIB_WINAPI_EXITCODE=1 -DZLIB_WINAPI_EXITCODE__TRYRUN_OUTPUT= \
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=ON \
  -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
  -DENABLE_LibGCC=OFF -DENABLE_ICONV=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
  -DENABLE_XATTR=OFF -DENABLE_ACL=OFF -DENABLE_TEST=OFF -DENABLE_WERROR=OFF
cmake --build "$work/build-libarchive" -j "$jobs" --target archive_static \
  >>"$work/libarchive.log" 2>&1 || { tail -40 "$work/libarchive.log" >&2; exit 1; }
cp "$work/build-libarchive/libarchive/libarchive_static.a" "$stage/lib/"
cp "$(src libarchive)/libarchive/archive.h" "$(src libarchive)/libarchive/archive_entry.h" \
  "$stage/include/"

# RE2: Debian's source leaves out the generated tables; they are made again from Debian's
# Unicode data, as Debian's own build does.
re2_dir=$(src re2)
perl "$re2_dir/re2/make_perl_groups.pl" >"$re2_dir/re2/perl_groups.cc"
for table in casefold groups; do
  (cd "$re2_dir/re2" && /usr/bin/python3 "make_unicode_$table.py" >"unicode_$table.cc")
done
cmake_build re2 "$re2_dir" -DRE2_BUILD_TESTING=OFF

cmake_build brotli "$(src brotli)" -DBROTLI_DISABLE_TESTS=ON

# libcurl: HTTP and HTTPS only, TLS through Schannel, certificates from the Windows store.
cmake_build curl "$(src curl)" "${zlib_args[@]}" \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
  -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DHTTP_ONLY=ON \
  -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none

cmake_build googletest "$(src googletest)" -DBUILD_GMOCK=ON -Dgtest_force_shared_crt=OFF

cmake_build utf8proc "$(src utf8proc)" -DUTF8PROC_INSTALL=ON -DUTF8PROC_ENABLE_TESTING=OFF

# libical: the C library alone, without ICU, Berkeley DB, GLib or bindings. It reads the same
# zone files as on Linux (its own built-in zones are years old), from beside the program.
cmake_build libical "$(src libical)" -DSTATIC_ONLY=True -DICAL_GLIB=False -DICAL_BUILD_DOCS=False \
  -DGOBJECT_INTROSPECTION=False -DLIBICAL_BUILD_TESTING=False -DWITH_CXX_BINDINGS=False \
  -DCMAKE_DISABLE_FIND_PACKAGE_ICU=True -DCMAKE_DISABLE_FIND_PACKAGE_BDB=True \
  -DENABLE_GTK_DOC=False -DUSE_BUILTIN_TZDATA=False

wait "$sqlite_job"

# The header-only libraries of the Linux build, at the versions Debian installed for it. The
# test servers' library is compiled on Debian; its source keeps the header-only form.
say "gathering the header-only libraries"
cp -r /usr/include/nlohmann /usr/include/fmt /usr/include/date /usr/include/toml++ \
  "$stage/include/"
cp "$(src cpp-httplib)/httplib.h" "$stage/include/"

# The zone database: zone.tab and every zone file, links made copies (a plain folder copies
# anywhere); the POSIX-rule and leap-second variants stay out.
say "gathering the zone database"
zones=$stage/share/zoneinfo
(cd /usr/share/zoneinfo && find . \( -name posix -o -name right \) -prune -o \
  \( -type f -o -type l \) ! -name localtime ! -name posixrules -print) | while read -r f; do
  if [ "$(head -c4 "/usr/share/zoneinfo/$f")" = TZif ]; then
    mkdir -p "$zones/$(dirname "$f")"
    cp -L "/usr/share/zoneinfo/$f" "$zones/$f"
  fi
done
cp /usr/share/zoneinfo/zone.tab "$zones/"

rm -rf "$stage/share/man" "$stage/share/doc" "$stage/bin"
elapsed=$(($(date +%s) - started))
echo "$PINS $header_versions built in ${elapsed}s" >"$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
say "done in ${elapsed}s"
echo "$prefix"
