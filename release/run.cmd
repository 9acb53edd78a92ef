@echo off
rem Starts zeltest.exe of this folder against the simulated ZELDRVR.DLL
rem beside it, scripted by scenarios\NAME.scn (default: default).
rem   run.cmd [NAME [ARGUMENTS...]]    e.g.  run.cmd card_at_D400 addr D400
setlocal
set name=%~1
if "%name%"=="" set name=default
if not exist "%~dp0scenarios\%name%.scn" goto unknown
set ZELSIM=%~dp0scenarios\%name%.scn
shift
rem start /wait: waits for the program's window to close and keeps its exit code.
start "" /wait "%~dp0zeltest.exe" %1 %2 %3 %4 %5 %6 %7 %8 %9
exit /b %errorlevel%

:unknown
echo run: there is no scenario %name%; the scenarios are:
pushd "%~dp0scenarios"
for %%f in (*.scn) do echo   %%~nf
popd
exit /b 2
