; The Windows installer: per-machine, under Program Files, with a Start-menu entry and an
; uninstaller. `/S` installs silently (the update flow starts it that way). Installing over an
; older version replaces the program's files only: accounts, preferences, the database and the
; clip library live in the user's folders and are never touched, nor is an administrator's
; corvanta.conf beside the program.
; makensis -DVERSION=x.y.z -DSTAGE=<folder with the program> -DOUTFILE=<installer> corvanta.nsi
Unicode true
; A 64-bit installer for a 64-bit program (and Wine without 32-bit support runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

Name "Corvanta ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvanta"
InstallDirRegKey HKLM "Software\Corvanta" "InstallDir"
BrandingText "Corvanta ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvanta"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Thai"

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Corvanta needs 64-bit Windows."
    Abort
  ${EndIf}
FunctionEnd

Section "Corvanta" SecMain
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; A running station holds its files open; the update flow closes it before starting us.
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "Software\Corvanta" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "Software\Corvanta" "Version" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvanta"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvanta.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  CreateDirectory "$SMPROGRAMS\Corvanta"
  CreateShortcut "$SMPROGRAMS\Corvanta\Corvanta.lnk" "$INSTDIR\corvanta.exe"
  CreateShortcut "$SMPROGRAMS\Corvanta\Uninstall Corvanta.lnk" "$INSTDIR\Uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  ; Only what the installer put there: the library, the database and the preferences stay.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Corvanta\Corvanta.lnk"
  Delete "$SMPROGRAMS\Corvanta\Uninstall Corvanta.lnk"
  RMDir "$SMPROGRAMS\Corvanta"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Corvanta"
SectionEnd
