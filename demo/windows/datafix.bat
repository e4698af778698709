REM datafix.bat: run by menu choice 3 through the command processor.
REM Turns the symbol file ABC.ASC (written by choice 1 or 2) into the
REM tab-separated ABC.TXT.
quarlen ABC.ASC ABC.TXT
