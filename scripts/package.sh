#!/usr/bin/env bash
# Builds the Debian package out/pqdtool_VERSION_ARCH.deb: a Release build
# with Debian's hardening flags in build-package/, packed by CPack and
# checked by lintian.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build=$top/build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPQD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
jobs=$(nproc)
cmake --build "$build" -j"$(( jobs < 8 ? jobs : 8 ))"
rm -rf "$top/out/_CPack_Packages"
cpack --config "$build/CPackConfig.cmake" -B "$top/out"
rm -rf "$top/out/_CPack_Packages"
deb=$(ls -t "$top"/out/pqdtool_*.deb | head -n 1)
lintian "$deb"
echo "Built $deb; install it with: sudo apt install $deb"
