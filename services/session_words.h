// Saved commands as text: joining and splitting the words of the session
// file, and the argument vector that starts a saved command for another
// user or on another machine.
#pragma once
#include <string>
#include <vector>

// Joins with ';' (escaped: separators and backslashes inside a word get a
// backslash, so the words come back unchanged). False when the text would
// pass 4095 characters or a word holds a line break.
bool JoinSessionWords(const std::vector<std::string>& words, bool escaped, std::string* out);
// Splits at the separator (escaped: as JoinSessionWords wrote it).
std::vector<std::string> SplitSessionWords(const char* text, char separator, bool escaped);
// A value the file can hold on its line.
bool SessionValueFits(const std::string& value);
// A machine name that is safe as a remote-shell argument: host-name
// characters only, not beginning with '-'.
bool IsSafeMachineName(const std::string& machine);
// A word quoted for the remote shell.
std::string QuoteForRemoteShell(const std::string& word);
// The argument vector that starts the words: for another user behind
// "zor-su -u <user> -c", for another machine behind the remote command and
// its host argument. False (logged) for a machine name or user that is
// refused.
bool BuildStartWords(const std::vector<std::string>& words, const std::string& machine,
                     const std::string& user, const char* remoteExecCmd, const char* remoteUserName,
                     std::vector<std::string>* out);
