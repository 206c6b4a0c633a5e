ECHO OFF
REM Call out only when nobody is calling in.
TOLLSPOT 2 19200
IF ERRORLEVEL 9 GOTO TROUBLE
IF ERRORLEVEL 2 GOTO ABORTED
IF ERRORLEVEL 1 GOTO RINGING
ECHO The line is free; calling out.
REM Start the program that dials here.
GOTO END
:RINGING
ECHO Someone is calling in; not dialling.
GOTO END
:ABORTED
ECHO Call-out aborted from the keyboard.
GOTO END
:TROUBLE
ECHO TOLLSPOT could not check the line.
:END
