; Korvela's installer: 64-bit, in Arabic; one folder under Program Files, a Start-menu shortcut,
; an entry in the list of installed programs, and an uninstaller that takes away exactly the
; files it put there. package.sh runs it:
;   makensis -DVERSION=1.0 -DINSTALL_LIST=install.nsh -DUNINSTALL_LIST=uninstall.nsh
;            -DOUTFILE=setup.exe -DESTIMATED_SIZE=KIB -DICON=korvela.ico korvela.nsi
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvela"
!define PUBLISHER "The Korvela developers"

Name "Korvela"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Korvela"
; The right-to-left pages put the end of this text beyond the window's edge by about a
; character, and the label cannot be trimmed to its text in a 64-bit installer: the spaces
; at its end are what is cut.
BrandingText "Korvela ${VERSION}      "

; The program's own icon for the installer and the uninstaller.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; No "Run" on the finish page: the installer runs as an administrator, and the program would
; run as that administrator, not as the user.

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Arabic"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ARABIC} "ProductName" "Korvela"
VIAddVersionKey /LANG=${LANG_ARABIC} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ARABIC} "FileDescription" "Korvela setup"
VIAddVersionKey /LANG=${LANG_ARABIC} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ARABIC} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ARABIC} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."

; For every user of the computer: the shortcut goes into the common Start menu.
Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section
    !include "${INSTALL_LIST}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Korvela.lnk" "$INSTDIR\korvela.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Korvela"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvela.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    ; The address the about window gives for questions.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "mailto:info@example.com"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\Korvela.lnk"
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; The uninstaller runs as a copy in a folder of its own in the temporary folder; that copy
    ; goes at the next start of Windows, and its folder with it.
    StrCmp "$EXEDIR" "$INSTDIR" +2
    RMDir /REBOOTOK "$EXEDIR"
SectionEnd
