@ECHO OFF
ECHO Hello from the sample drive!
