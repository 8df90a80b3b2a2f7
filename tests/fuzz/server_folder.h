// A server folder for the targets that drive the dispatcher: made once, then put back as it was
// before each input, and the form that serves it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "server/qnserver_form.h"
#include "server/server_request.h"
#include "tests/temp_path.h"

namespace fuzz {

class TPristineFolder {
public:
  // Keeps what Path holds now (plain files only) as the state Restore returns to.
  void Keep(const std::filesystem::path& Path) {
    FPath = Path;
    FBytes.clear();
    FModes.clear();
    for (const auto& Entry : std::filesystem::directory_iterator(Path)) {
      const std::string Name = Entry.path().filename().string();
      struct stat Info {};
      if (::stat(Entry.path().c_str(), &Info) != 0) std::abort();
      FBytes[Name] = ReadWholeFile(Entry.path());
      FModes[Name] = Info.st_mode & 07777;
    }
  }

  // Puts the folder back as it was kept: what a request added goes, and what it changed or
  // removed is written again.  Most inputs change little, and a look at the folder costs far
  // less than writing it anew.
  void Restore() const {
    namespace fs = std::filesystem;
    std::error_code Ignored;
    fs::create_directories(FPath, Ignored);
    std::set<std::string> Intact;
    for (const auto& Entry : fs::directory_iterator(FPath)) {
      const std::string Name = Entry.path().filename().string();
      const auto Found = FBytes.find(Name);
      if (Found == FBytes.end() || !Entry.is_regular_file(Ignored) || Entry.is_symlink(Ignored)) {
        fs::remove_all(Entry.path(), Ignored);
        continue;
      }
      struct stat Info {};
      if (::stat(Entry.path().c_str(), &Info) == 0 && (Info.st_mode & 07777) == FModes.at(Name) &&
          static_cast<std::size_t>(Info.st_size) == Found->second.size() &&
          ReadWholeFile(Entry.path()) == Found->second)
        Intact.insert(Name);
    }
    for (const auto& [Name, Bytes] : FBytes) {
      if (Intact.count(Name)) continue;
      const fs::path Path = FPath / Name;
      fs::remove_all(Path, Ignored);
      WriteWholeFile(Path, Bytes);
      ::chmod(Path.c_str(), FModes.at(Name));
    }
  }

private:
  std::filesystem::path FPath;
  std::map<std::string, std::string> FBytes;  // file name -> bytes
  std::map<std::string, mode_t> FModes;       // file name -> its permissions
};

// A form over Folder with fixed record codes, as the resident instance starts it.
inline std::unique_ptr<TQNServerForm> OpenForm(const std::filesystem::path& Folder, std::uint64_t Seed) {
  auto Form = std::make_unique<TQNServerForm>(Folder.string());
  Form->SeedRecordCodes(Seed);
  Form->ESStaffFirstExecRequest(nullptr);
  return Form;
}

inline std::string Exec(TQNServerForm& Form, const std::string& UA, const std::string& Body = {},
                        std::map<std::string, std::string> Fields = {}) {
  TMemoryRequest Request(UA, Body);
  Request.Fields = std::move(Fields);
  Form.ExecRequest(Request);
  return Request.Reply;
}

}  // namespace fuzz
