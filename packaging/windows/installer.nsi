; The dentaku installer for one architecture, made by packaging/windows/package:
;   makensis -INPUTCHARSET UTF8 -DARCH=x86_64|i686 -DVERSION=1.0.0
;            -DSTAGE=DIR -DFILES=NSH -DUNFILES=NSH -DICON=ICO -DOUTFILE=EXE installer.nsi
; Per user, without administrator rights: the program in
; %LOCALAPPDATA%\Programs\dentaku, the Start-menu entry in the user's own
; menu, and the uninstall key in the user's part of the registry (HKCU).
; The uninstaller removes each of these, and nothing it did not install.
; The installer has the program's word size: a 64-bit one does not start on
; 32-bit Windows, which says so itself, and runs under Wine's 64-bit loader.
!if "${ARCH}" == "x86_64"
  Target amd64-unicode
!else
  Target x86-unicode
!endif
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\dentaku"
!define SHORTCUT "$SMPROGRAMS\電卓.lnk"

Name "電卓"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\dentaku"
; Installed before: the same folder again.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "dentaku ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "電卓"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "電卓 (dentaku) のインストーラー"
VIAddVersionKey /LANG=1041 "CompanyName" "dentaku developers"
VIAddVersionKey /LANG=1041 "LegalCopyright" "© 2026 dentaku developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\dentaku.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Var MadeParent

Function .onInit
  SetShellVarContext current
FunctionEnd

Section
  ; The folder above the program's (a new account's Programs folder) may not
  ; be there yet: made here, the uninstaller removes it again if empty.
  ${GetParent} "$INSTDIR" $0
  StrCpy $MadeParent 0
  ${IfNot} ${FileExists} "$0\*.*"
    StrCpy $MadeParent 1
  ${EndIf}

  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"  ; the shortcut's working folder
  CreateShortcut "${SHORTCUT}" "$INSTDIR\dentaku.exe" "" "$INSTDIR\dentaku.exe" 0

  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "電卓"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "dentaku developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dentaku.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeParentFolder" $MadeParent
SectionEnd

Section Uninstall
  SetShellVarContext current
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "MadeParentFolder"
  ${If} $0 = 1
    ${GetParent} "$INSTDIR" $1
    RMDir "$1"
  ${EndIf}
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The key above it, where this one made it (a new account has none).
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd

; NSIS runs the uninstaller as a copy in %TEMP%\~nsuN.tmp, so that the copy
; can remove the one in the program's folder; the copy cannot remove itself,
; so a hidden command started as it ends removes its folder once it is gone.
Function un.onUninstSuccess
  ${GetParent} "$EXEDIR" $0
  ${If} $0 == $TEMP
    SetOutPath "$TEMP"  ; not the folder to remove as the command's working one
    ExecShell "" "$SYSDIR\cmd.exe" '/c ping -n 3 127.0.0.1 >nul & rd /s /q "$EXEDIR"' SW_HIDE
  ${EndIf}
FunctionEnd
