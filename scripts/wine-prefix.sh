#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in (WINEPREFIX), once:
#   wine-prefix.sh <folder>
# A crashed program ends without Wine's crash dialog, so an unattended run
# never waits on one.
#
# The prefix also gets a CJK font (WenQuanYi Micro Hei, Debian's
# fonts-wqy-microhei) in its windows\Fonts, linked behind the faces Windows
# programs draw with, so that Chinese captions draw as Windows with its East
# Asian fonts draws them rather than as boxes. A prefix made before the font
# was added gets it on the next run.
set -euo pipefail
export WINEPREFIX=$1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.tarvel-ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tarvel-ready"
fi

cjk_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
cjk_file=$(basename "$cjk_font")
cjk_face="WenQuanYi Micro Hei"
if [ ! -f "$WINEPREFIX/.tarvel-cjk-font" ]; then
  if [ ! -f "$cjk_font" ]; then
    echo "wine-prefix.sh: $cjk_font is missing (scripts/install-deps.sh windows installs fonts-wqy-microhei)" >&2
    exit 1
  fi
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp "$cjk_font" "$fonts/$cjk_file"
  key='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
  wine reg add "$key\\Fonts" /v "$cjk_face & $cjk_face Mono (TrueType)" /t REG_SZ /d "$cjk_file" /f >/dev/null 2>&1
  # The faces a program draws with find the CJK glyphs they lack in the
  # linked font (GDI's font linking), the way Windows links them to its
  # own East Asian fonts.
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "MS Sans Serif" "Segoe UI" \
              "Arial" "Times New Roman" "Courier New" "Lucida Console" "Lucida Sans Unicode"; do
    wine reg add "$key\\FontLink\\SystemLink" /v "$face" /t REG_MULTI_SZ /d "$cjk_file,$cjk_face" /f >/dev/null 2>&1
  done
  # The Chinese faces a Windows program may ask for by name.
  for face in "SimHei" "黑体" "SimSun" "宋体" "NSimSun" "新宋体" "Microsoft YaHei" "微软雅黑" "SimSun-ExtB"; do
    wine reg add "$key\\FontSubstitutes" /v "$face" /t REG_SZ /d "$cjk_face" /f >/dev/null 2>&1
  done
  wineserver -w
  touch "$WINEPREFIX/.tarvel-cjk-font"
fi
