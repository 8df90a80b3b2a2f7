// The local web server that hosts the server program: R/bin/hmserv R/Data <port> started with a
// kept handle when the record window is created, and stopped when it closes; the kernel ends it
// with the client however the client ends (TChildLife::EndsWithStarter).  The stop also
// empties the hand-over folder beside the server program, which ends the server's resident
// instance.
#pragma once

#include <sys/types.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/port_holder.h"

class TProcessHandle;

// A request refused before it was sent: the local server's port is held by a program that is not
// this installation's web server.
class ELocalPortTaken : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A request refused before it was sent: the installation's data folder or program folder breaks
// the rule of every folder the server uses (this user's, not writable by group or others), so its
// web server is not started.
class EDataFolderRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TLocalServer {
public:
  TLocalServer();
  ~TLocalServer();
  TLocalServer(const TLocalServer&) = delete;
  TLocalServer& operator=(const TLocalServer&) = delete;

  // The port: QN_PORT when it holds a number from 1 to 65535, else 6777.
  static int PortFromEnvironment();
  // "http://127.0.0.1:" + port + "/database/qnserver.exe".
  static std::string ServerURL(int Port);
  // The server address the login window offers: the remembered one when it names another machine,
  // else (none remembered, or this machine's loopback address, whose port may have changed)
  // LocalURL, the local web server's.
  static std::string LoginAddress(const std::string& Remembered, const std::string& LocalURL);

  // Makes the data folders and the hand-over folder exist (those it makes 0700, whatever the
  // umask) and starts ProgramFolder + "bin/hmserv" with the data folder ProgramFolder + "Data" and
  // the port, as a child that ends with this program however it ends (the web server below it
  // with it).  A data folder or program folder that was there and breaks the server's rule is not
  // changed and nothing is started: FolderRefusal names it and the fix, and the first request
  // tells the person.  False when nothing was started (not reported: the login then cannot reach
  // the server).
  bool Start(const std::string& ProgramFolder, int Port);
  // Why the installation's folders keep the web server from starting; empty when they do not.
  const std::string& FolderRefusal() const { return FFolderRefusal; }
  bool Running() const;
  // Before a request to URL: the first request to the web server this object started waits
  // until it listens (while it runs).  When the web server this object started has ended since (its web
  // server program went away) and URL goes to its port on this machine where nothing answers, it
  // is started again and waited for.  A stopped server stays stopped.  Another web server on the
  // port is used only when it serves this installation's data folder for this user (a second
  // client's); anything else there (another user's listener, another program) gets no request:
  // the person is told once which port is taken and how to choose another (through the modal
  // service), and ELocalPortTaken is raised.  While FolderRefusal holds, the folders are looked at
  // again: still refused, the person is told once and EDataFolderRefused is raised; mended, the
  // web server is started.  True when it was started again and answers.
  bool Revive(const std::string& URL, int TimeoutMs = 20000);
  // True when URL is "http://127.0.0.1:Port/..." or "http://localhost:Port/...".
  static bool LocalURL(const std::string& URL, int Port);
  // True when something accepts connections on the loopback address at Port.
  static bool Answers(int Port);
  // Waits up to TimeoutMs for Port to answer.
  static bool WaitUntilAnswering(int Port, int TimeoutMs);
  int Port() const { return FPort; }

  // Ends the web server (and whatever it started that is still in its process group) and
  // deletes every plain file of the hand-over folders: the folders beside the server program
  // whose name is "temp" without regard to case.  Safe to call twice; the destructor calls it.
  void Stop();

  // The running instances of the installation's server program (ProgramFolder +
  // "Data/database/qnserver.exe"), found by their command lines.
  static int ServerProgramInstances(const std::string& ProgramFolder);
  // Waits up to TimeoutMs until none is left; true when none is.
  static bool WaitForServerProgramEnd(const std::string& ProgramFolder, int TimeoutMs);

  // The hand-over folders of an installation (existing folders only, never a link).
  static std::vector<std::string> HandOverFolders(const std::string& ProgramFolder);
  // Deletes the plain files of those folders; returns the number deleted.
  static int EmptyHandOverFolders(const std::string& ProgramFolder);

private:
  std::string FFolder;
  int FPort = 0;
  bool FOwned = false;      // started and not stopped since
  bool FWaitedFor = false;  // a request has waited for it to listen since its start
  unsigned long FCheckedSocket = 0;  // the listening socket last found to be this installation's
  TSocketHolderWatch FHolder;        // the process found holding it
  bool FTakenShown = false;          // the person was told the port is taken, and it still is
  std::string FFolderRefusal;
  bool FRefusalShown = false;  // the person was told FFolderRefusal
  std::unique_ptr<TProcessHandle> FProcess;
  bool Launch();
  // Raises EDataFolderRefused while the folders still break the rule (the person told once);
  // starts the web server once they keep it.
  void RefuseAnOpenFolder();
  // Waits up to TimeoutMs while the web server runs until it answers; true when it does.
  bool WaitWhileRunning(int TimeoutMs);
  // True when the process holds the port as this installation's web server: it or an ancestor is
  // the web server this object started, or the web server launcher run on this data folder and port.
  bool ServesThisInstallation(pid_t Holder) const;
  // Raises ELocalPortTaken when the port is taken (the person told once, through the modal
  // service, until it is free again).
  void RefuseATakenPort();
  // Empty when whatever listens on the port is this installation's web server (or nothing
  // does); else the message naming the port, who holds it and how to choose another.
  std::string PortTakenMessage();
};
