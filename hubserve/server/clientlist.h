// Who is on: one line per registered client, for the host. Shown on the console at the L
// key and at SIGUSR1, and rewritten every second to ClientsFile when one is given.
#pragma once

// "clients N\n", then per client "ID>%d\taddr>%s\tprot>%hu\tch_name>%s\tsilent>%llus\t
// relayed>%ld\n" (its id, address, port, character, whole seconds since its last datagram,
// and the states relayed from it) into out; the length. The caller holds NodeLock.
int ClientListText(char *out, int cap);
// The list on the console, a line at a time.
void ClientListShow();
// Puts the list in ClientsFile (a new file put in place whole). Without one, nothing.
void ClientListWrite();
