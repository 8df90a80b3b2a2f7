// Sequences of requests against one dispatcher and one folder of databases, as the resident
// instance answers them: a save and then the request that reads what it saved, a batch on the
// grid a save stored, a switch to another database and back.  After every request the reply is
// framed as the client reads it; at the end (and whenever the resident would start again) every
// database read back from its files holds what memory held.
//
// Input: requests one after another, each
//   User-Agent LF, "name=value" field lines LF, an empty line LF, the body's length LF, the body.
// In a User-Agent, "@" and a digit d stand for the code of record d (modulo the count) of the
// database open at that moment.  A body that begins with byte 1 is a save composed here from
// the rest (see ComposeSave), so that well-formed saves carry any field, grid, rich text, item
// or picture payload under any mask; one that begins with byte 2 is a grid of command rows as
// the client posts them ("X", "M"): rows split by LF, cells by byte 0x1f, "@d" as above.  Three
// User-Agents are the resident's own doings: "~fold" (the idle timer starts a whole write),
// "~last" (the engine's last request ends) and "~restart" (the resident ends and a new one
// starts).
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/grid_lines.h"
#include "client/core/record_streams.h"
#include "client/core/server_requests.h"
#include "fuzz_support.h"
#include "server/database_journal.h"
#include "server/database_store.h"
#include "server_folder.h"
#include "tests/server/stored_database.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t CodeSeed = 7;  // the seed of the client tests' server: their requests replay
constexpr std::size_t MaxRequests = 48;

// Says what broke, for the replay of the input, and stops the run.
[[noreturn]] void Broken(const std::string& What) {
  std::fprintf(stderr, "request sequence: %s\n", What.c_str());
  __builtin_trap();
}

struct TSequenceFolder {
  fs::path Server;
  fuzz::TPristineFolder Pristine;
};

TSequenceFolder& Folder() {
  static TSequenceFolder F = [] {
    TSequenceFolder S;
    S.Server = fs::path(fuzz::PrivateFolder()) / "sequence" / "srv";
    fs::remove_all(S.Server);
    fs::create_directories(S.Server);
    // The shipped definition, and one database made from it with a few records.
    for (const char* Ext : {".set", ".atr"})
      fs::copy_file(fs::path(QN_DEFINITION_FOLDER) / (std::string("General") + Ext),
                    S.Server / (std::string("General") + Ext));
    {
      auto Form = fuzz::OpenForm(S.Server, CodeSeed + 1);
      fuzz::Exec(*Form, "CreateDB:books;General", {}, {{"Name", "books"}, {"Author", "T"}});
      for (int i = 0; i < 3; ++i) fuzz::Exec(*Form, "E:books");
      Form->FormClose();
    }
    S.Pristine.Keep(S.Server);
    return S;
  }();
  return F;
}

struct TRequest {
  std::string UA;
  std::map<std::string, std::string> Fields;
  std::string Body;
};

// One request taken off the front of Input; false when none is left.
bool TakeRequest(std::string_view& Input, TRequest& R) {
  if (Input.empty()) return false;
  R = {};
  R.UA = std::string(fuzz::Take(Input, '\n'));
  while (!Input.empty()) {
    const std::string_view Line = fuzz::Take(Input, '\n');
    if (Line.empty()) break;
    const std::size_t Eq = Line.find('=');
    R.Fields[std::string(Line.substr(0, Eq))] = Eq == std::string_view::npos ? "" : std::string(Line.substr(Eq + 1));
  }
  const std::string_view Length = fuzz::Take(Input, '\n');
  std::size_t Size = 0;
  for (char C : Length) {
    if (C < '0' || C > '9' || Size > (1u << 24)) break;
    Size = Size * 10 + static_cast<std::size_t>(C - '0');
  }
  Size = std::min(Size, Input.size());
  R.Body = std::string(Input.substr(0, Size));
  Input.remove_prefix(Size);
  return true;
}

// "@d": the code of record d of the open database.
std::string WithCodes(std::string_view Text, TQNServerForm& Form) {
  std::string Out;
  const TDatabase* D = Form.Database();
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '@' && i + 1 < Text.size() && Text[i + 1] >= '0' && Text[i + 1] <= '9') {
      const int N = Text[++i] - '0';
      Out += D && D->Count() > 0 ? D->Record(N % D->Count()).Code : std::string("AAAAAAAA");
    } else {
      Out += Text[i];
    }
  }
  return Out;
}

// The body of "X" or "M" from rows of cells.
std::string ComposeGrid(std::string_view Input, TQNServerForm& Form) {
  TCellRows Rows;
  while (!Input.empty()) {
    std::string_view Line = fuzz::Take(Input, '\n');
    auto& Row = Rows.emplace_back();
    while (!Line.empty()) Row.push_back(WithCodes(fuzz::Take(Line, '\x1f'), Form));
  }
  return LineCommandBody(Rows);
}

// A save body of the record Code from pieces split by byte 0x1e: the first piece sets mask
// flags (byte pairs: row, column), each other one a field: its first byte picks the field (and
// its flag is set), the rest is the value.
std::string ComposeSave(std::string_view Input, const std::string& Code) {
  TChangeMask Mask;
  ItemRecord R;
  R.Code = Code;
  bool First = true;
  while (!Input.empty() || First) {
    const std::string_view Piece = fuzz::Take(Input, '\x1e');
    if (First) {
      First = false;
      for (std::size_t i = 0; i + 1 < Piece.size(); i += 2)
        Mask.Set(1 + static_cast<unsigned char>(Piece[i]) % TChangeMask::Rows,
                 static_cast<unsigned char>(Piece[i + 1]) % TChangeMask::Cols);
      continue;
    }
    if (Piece.empty()) continue;
    const int Pick = static_cast<unsigned char>(Piece[0]) % 50;
    std::string Value(Piece.substr(1));
    const auto Lines = [&Value] {
      std::vector<std::string> Out;
      std::string_view Rest = Value;
      while (!Rest.empty()) Out.emplace_back(fuzz::Take(Rest, '\n'));
      return Out;
    };
    const auto Number = [&Value] {
      std::uint32_t N = 0;
      for (char C : Value) N = N * 31 + static_cast<unsigned char>(C);
      return static_cast<std::int32_t>(N);
    };
    using namespace RecordMask;
    if (Pick == 0) {
      R.Name = Value;
      Mask.Set(Name, 0);
    } else if (Pick <= 10) {
      R.Descriptions[Pick - 1] = Value;
      Mask.Set(Descriptions, Pick);
    } else if (Pick <= 20) {
      R.Details[Pick - 11] = Value;
      Mask.Set(Details, Pick - 11);
    } else if (Pick <= 26) {
      R.Others[Pick - 21] = Value;
      Mask.Set(Others, Pick - 21);
    } else if (Pick == 27) {
      R.Grid3 = Value;
      Mask.Set(Grid3, 0);
    } else if (Pick == 28) {
      R.Grid4 = Value;
      Mask.Set(Grid4, 0);
    } else if (Pick == 29) {
      R.Grid3Rows = Number();
    } else if (Pick == 30) {
      R.Grid4Rows = Number();
    } else if (Pick == 31) {
      R.RichText = Value;
      Mask.Set(RichText, 0);
    } else if (Pick <= 34) {
      R.Memos[Pick - 32] = Lines();
      Mask.Set(Memos, Pick - 32);
    } else if (Pick <= 40) {
      R.Images[Pick - 35].FileName = Value;
      R.Images[Pick - 35].Title = Value.substr(0, Value.size() / 2);
      R.Images[Pick - 35].Flag = Value.size() % 2 == 1;
      Mask.Set(Images, Pick - 34);
    } else if (Pick <= 43) {
      R.ExtraStrings[Pick - 41] = Value;
      R.ExtraIntegers[Pick - 41] = Number();
      Mask.Set(Extras, Pick - 40);
      Mask.Set(Extras, Pick - 37);
    } else if (Pick == 44 || Pick == 45) {
      const int Item = Value.empty() ? 0 : static_cast<unsigned char>(Value[0]) % 100;
      (Pick == 44 ? R.ItemNames : R.ItemValues)[static_cast<std::size_t>(Item)] = Value.substr(Value.empty() ? 0 : 1);
      R.ItemChecks[static_cast<std::size_t>(Item)] = Value.size() % 2 == 0;
      Mask.Set(Items, Item + 1);
    } else if (Pick == 46) {
      R.Code = Value;
    } else if (Pick == 47) {
      R.Checks[Value.size() % 3] = true;
      Mask.Set(Checks, 1 + static_cast<int>(Value.size() % 3));
    } else if (Pick == 48) {
      R.Lists[Value.size() % 2] = Lines();
    } else {
      R.Attachment = Value;
    }
  }
  return WriteRecordStream(Mask, R);
}

// The reply as the client reads it: a record, a configuration, the lines of a text reply.
// A browser's request (a Database field) gets pages, not the client's replies.
void CheckFramed(const std::string& UA, bool Browser, const std::string& Reply) {
  const auto Fail = [&] { Broken("the reply to " + UA + " is not framed: " + Reply.substr(0, 200)); };
  const std::string Error = std::string(kErrorLocalModeReply) + "\r\n";
  const bool Text = Reply.rfind("<HTML>", 0) == 0;
  const auto OneLine = [&Reply] {
    return Reply.size() >= 2 && Reply.compare(Reply.size() - 2, 2, "\r\n") == 0 &&
           Reply.find("\r\n") == Reply.size() - 2;
  };
  // A failed request ends in the error line, after nothing or after text lines only.
  if (Reply.size() >= Error.size() && Reply.compare(Reply.size() - Error.size(), Error.size(), Error) == 0) {
    if (Reply.size() > Error.size() && !Text) Fail();
    return;
  }
  if (Text && (Reply.size() < 2 || Reply.compare(Reply.size() - 2, 2, "\r\n") != 0)) Fail();
  if (UA.empty() || Browser) return;
  switch (UA[0]) {
    case 'G': case 'F': case 'N': case 'P': case 'E': case 'J': case 'D': {
      ItemRecord R;
      if (Text ? !OneLine() : !ReadRecordStream(Reply, R)) Fail();
      return;
    }
    case 'S':
      if (Text && !OneLine()) Fail();
      if (!Text && !Reply.empty()) Fail();
      return;
    case 'C':
      if (UA.rfind("CL", 0) == 0 && UA.find(':') != std::string::npos && !Reply.empty()) {
        TConfiguration C;
        if (Text ? !OneLine() : !ReadConfigurationStream(Reply, C)) Fail();
      }
      return;
    case 'X': {
      // One error line at most, and nothing after it.
      const std::string Last = "Error in Grid Save</HTML>\r\n";
      const std::size_t At = Reply.find("Error in Grid Save");
      if (At != std::string::npos && Reply.compare(At, std::string::npos, Last) != 0) Fail();
      if (!Reply.empty() && !Text) Fail();
      return;
    }
    default:
      return;
  }
}

// What memory held of one database when last seen.
struct TSeen {
  std::vector<ItemRecord> Records;
  std::array<std::string, 4> Header;
};

TSeen Look(const TDatabase& D) {
  TSeen S;
  S.Records.reserve(static_cast<std::size_t>(D.Count()));
  for (int i = 0; i < D.Count(); ++i) {
    // The extra strings and integers live in memory only: the database file has no place for
    // them, and a reload gives them empty.
    ItemRecord& R = S.Records.emplace_back(D.Record(i));
    R.ExtraStrings = {};
    R.ExtraIntegers = {};
  }
  S.Header = D.HeaderStrings;
  return S;
}

// The fields in which two records differ, for the replay of the input.
std::string Differences(const ItemRecord& A, const ItemRecord& B) {
  std::string Out;
  const auto Note = [&Out](bool Same, const char* Name) {
    if (!Same) Out += std::string(Out.empty() ? "" : ", ") + Name;
  };
  Note(A.Code == B.Code, "Code");
  Note(A.ReadOnly == B.ReadOnly, "ReadOnly");
  Note(A.Name == B.Name, "Name");
  Note(A.Details == B.Details, "Details");
  Note(A.Descriptions == B.Descriptions, "Descriptions");
  Note(A.Others == B.Others, "Others");
  Note(A.ExtraStrings == B.ExtraStrings, "ExtraStrings");
  Note(A.ExtraIntegers == B.ExtraIntegers, "ExtraIntegers");
  Note(A.Images == B.Images, "Images");
  Note(A.Attachment == B.Attachment, "Attachment");
  Note(A.Checks == B.Checks, "Checks");
  Note(A.Memos == B.Memos, "Memos");
  Note(A.Lists == B.Lists, "Lists");
  Note(A.ItemNames == B.ItemNames, "ItemNames");
  Note(A.ItemValues == B.ItemValues, "ItemValues");
  Note(A.ItemChecks == B.ItemChecks, "ItemChecks");
  Note(A.Grid3 == B.Grid3, "Grid3");
  Note(A.Grid4 == B.Grid4, "Grid4");
  Note(A.RichText == B.RichText, "RichText");
  Note(A.Grid3Rows == B.Grid3Rows, "Grid3Rows");
  Note(A.Grid4Rows == B.Grid4Rows, "Grid4Rows");
  return Out;
}

// Every database read back from its files holds what memory held.
void CheckFilesHold(const std::map<std::string, TSeen>& Seen) {
  for (const auto& [Path, Held] : Seen) {
    if (!fs::exists(Path)) {
      if (!Held.Records.empty()) Broken(Path + " is gone");
      continue;
    }
    TDatabase D;
    LoadStoredDatabase(Path, D);
    if (!D.Loaded()) Broken(Path + " does not read");
    if (D.Count() != static_cast<int>(Held.Records.size()))
      Broken(Path + " holds " + std::to_string(D.Count()) + " records, memory held " +
             std::to_string(Held.Records.size()));
    for (int i = 0; i < D.Count(); ++i)
      if (!(std::as_const(D).Record(i) == Held.Records[static_cast<std::size_t>(i)]))
        Broken(Path + ": record " + std::to_string(i) + " differs from memory in " +
               Differences(std::as_const(D).Record(i), Held.Records[static_cast<std::size_t>(i)]));
    for (std::size_t i = 0; i < D.HeaderStrings.size(); ++i)
      if (D.HeaderStrings[i] != Held.Header[i])
        Broken(Path + ": header string " + std::to_string(i) + " is \"" + D.HeaderStrings[i] +
               "\", memory held \"" + Held.Header[i] + "\"");
  }
}

std::string Request(const std::string& UA, const std::string& Body = {},
                    const std::map<std::string, std::string>& Fields = {}) {
  std::string Out = UA + "\n";
  for (const auto& [Name, Value] : Fields) Out += Name + "=" + Value + "\n";
  return Out + "\n" + std::to_string(Body.size()) + "\n" + Body;
}

std::string Composed(const std::vector<std::string>& Pieces) {
  std::string Out = "\x01";
  for (std::size_t i = 0; i < Pieces.size(); ++i) Out += (i ? "\x1e" : "") + Pieces[i];
  return Out;
}

// QN_FUZZ_TRACE set: each request and the start of its reply go to standard error, for the
// replay of an input.
const bool Trace = std::getenv("QN_FUZZ_TRACE") != nullptr;

std::string Printable(const std::string& Reply) {
  std::string Out;
  for (char C : Reply.substr(0, 100)) Out += C >= ' ' && C < 127 ? C : '.';
  return Out;
}

}  // namespace

// Hand-made sequences beside the corpus of the client's own requests (tests/fuzz/corpus).
std::vector<std::string> FuzzSeeds() {
  Folder();
  const std::string Grid = "3,3\r\n0,1,11\r\n1,1,one\r\n";
  const std::string Batch = "\x02@0\x1f" "3UPDATELINE\x1f" "11\x1fx\n@1\x1f" "Add\x1f\x1f" "10\x1f" "5\n"
                            "@1\x1f" "3\x1f\x1fy";
  return {
      Request("S@0:books", Composed({"", std::string("\x1b") + Grid, std::string("\x00Anvil", 6)})) +
          Request("X:books", Batch) + Request("G@0:books") + Request("~restart") + Request("F:books"),
      Request("S@0:books", Composed({"", "\x1bnot a grid"})) + Request("X:books", Batch) + Request("N@1:books"),
      Request("E:books") + Request("S@3:books", Composed({"", "\x01" "France", "\x1fnote\nline"})) +
          Request("Y:books") + Request("2:books", "11,1\r\n3,0,210\r\n4,0,1\r\n5,0,France\r\n10,0,0\r\n") +
          Request("5:books") + Request("~fold") + Request("D@3:books"),
      Request("CreateDB:more;General", {}, {{"Name", "more"}, {"Author", "T"}}) + Request("E:more") +
          Request("S@0:more", Composed({"", std::string("\x00Chair", 6)})) + Request("F:books") +
          Request("P@0:more") + Request("~last") + Request("G@0:more"),
      Request("CL:books") + Request("RS@2:books", "report") + Request("IS1@2:books", "picture") +
          Request("IR1@2:books") + Request("D@2:books") + Request("IR1@2:books") + Request("3:books") +
          Request("4:books") + Request("A:books") + Request("B3:books") + Request("U:books"),
  };
}

QN_FUZZ_SEEDS_FROM_ARGUMENTS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TSequenceFolder& F = Folder();
  F.Pristine.Restore();
  std::map<std::string, TSeen> Seen;  // database path -> memory as last seen
  auto Form = fuzz::OpenForm(F.Server, CodeSeed);
  const auto LookAtMemory = [&] {
    TDatabase* D = Form->Database();
    const std::string& Path = Form->CurrentDatabasePath();
    if (!D || Path.empty()) return;
    // A database stored whole or in part never stops reading.
    if (!D->Writable()) {
      if (Seen.count(Path)) Broken(Path + " no longer reads");
      return;
    }
    Seen[Path] = Look(*D);
  };

  std::string_view Input = fuzz::AsView(Data, Size);
  TRequest R;
  for (std::size_t N = 0; N < MaxRequests && TakeRequest(Input, R); ++N) {
    if (R.UA == "~fold") {
      Form->StartFold();
    } else if (R.UA == "~last") {
      Form->ESStaffLastExecRequest(nullptr);
      Form->ESStaffFirstExecRequest(nullptr);
    } else if (R.UA == "~restart") {
      Form->FormClose();
      CheckFilesHold(Seen);
      Form = fuzz::OpenForm(F.Server, CodeSeed + N);
    } else {
      // A code is taken from the database the request names: a client has it open (its login
      // reads the first record) before it names one of its records.
      const std::size_t Colon = R.UA.rfind(':');
      if (R.UA.find('@') != std::string::npos && Colon != std::string::npos &&
          Form->CurrentDatabasePath() != (F.Server / (R.UA.substr(Colon + 1) + ".qnd")).string()) {
        const std::string First = "F:" + R.UA.substr(Colon + 1);
        CheckFramed(First, false, fuzz::Exec(*Form, First));
      }
      const std::string UA = WithCodes(R.UA, *Form);
      const std::string_view Rest = R.Body.empty() ? std::string_view() : std::string_view(R.Body).substr(1);
      const std::string Body = R.Body.empty()         ? R.Body
                               : R.Body[0] == '\x01' ? ComposeSave(Rest, UA.size() > 1 ? UA.substr(1, 8) : std::string())
                               : R.Body[0] == '\x02' ? ComposeGrid(Rest, *Form)
                                                     : R.Body;
      try {
        const auto Database = R.Fields.find("Database");
        const bool Browser = Database != R.Fields.end() && !Database->second.empty();
        const std::string Reply = fuzz::Exec(*Form, UA, Body, R.Fields);
        if (Trace) std::fprintf(stderr, "%s -> %s\n", UA.c_str(), Printable(Reply).c_str());
        CheckFramed(UA, Browser, Reply);
      } catch (const Exception&) {
        // A request the dispatcher lets raise is the engine's to answer; the sequence goes on.
      }
    }
    LookAtMemory();
  }
  Form->FormClose();
  Form.reset();
  CheckFilesHold(Seen);
  return 0;
}
