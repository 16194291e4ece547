// The program's module registration: the client's module first (its MAIN is the
// start procedure), with the connection operations and the console driver's
// default symbol, so that the console window driver is the one chosen.
