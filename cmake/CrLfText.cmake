# cmake -DSOURCE=in -DTARGET=out -P CrLfText.cmake: copies a text file with
# every line ended by CR LF (a line that had them keeps them once).
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TARGET} "${text}")
