#include "server/search_index.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/sysutils.h"

namespace {

constexpr std::array<std::string_view, 8> CommonWords = {"the", "or", "if", "at", "an", "to", "too", "and"};
constexpr std::array<std::string_view, 4> LinkParts = {"<a", "a>", "href", "//"};

bool Kept(std::string_view Word) {
  if (Word.size() < 2) return false;
  for (std::string_view Common : CommonWords)
    if (Word == Common) return false;
  for (std::string_view Part : LinkParts)
    if (Word.find(Part) != std::string_view::npos) return false;
  return true;
}

// The texts that occur anywhere in a growing text, each looked up in time of its own length: an
// automaton that takes the text a byte at a time and has one path from its start for every text
// that occurs in it.  Its states and moves grow with the text (at most two states and three
// moves a byte).  Most states have one move, which the state holds itself; the others of a
// state lie side by side, and a state's block that fills is moved to the end at twice its room.
class TPartsOfText {
public:
  void Clear() {
    FStates.assign(1, TState{});
    FMoves.clear();
    FLast = 0;
  }

  void Append(unsigned char Byte) {
    const int New = NewState(State(FLast).Length + 1, -1);
    int From = FLast;
    for (; From != -1 && Move(From, Byte) < 0; From = State(From).Link) AddMove(From, Byte, New);
    if (From == -1) {
      State(New).Link = 0;
    } else if (const int To = Move(From, Byte); State(From).Length + 1 == State(To).Length) {
      State(New).Link = To;
    } else {
      // To stands for texts of more than one length here: the shorter ones get a state of their own.
      const int Copy = NewState(State(From).Length + 1, State(To).Link);
      const TState Of = State(To);
      State(Copy).Own = Of.Own;
      Reserve(Copy, Of.Count);
      std::copy_n(FMoves.begin() + Of.First, Of.Count, FMoves.begin() + State(Copy).First);
      State(Copy).Count = Of.Count;
      for (; From != -1 && Redirect(From, Byte, To, Copy); From = State(From).Link) {
      }
      State(To).Link = Copy;
      State(New).Link = Copy;
    }
    FLast = New;
  }

  void Append(std::string_view Text) {
    for (char C : Text) Append(static_cast<unsigned char>(C));
  }

  bool Contains(std::string_view Part) const {
    int At = 0;
    for (char C : Part)
      if ((At = Move(At, static_cast<unsigned char>(C))) < 0) return false;
    return true;
  }

private:
  struct TMove {
    int Target = -1;  // -1: none
    unsigned char Byte = 0;
  };
  struct TState {
    int Length = 0;  // of the longest text that ends here
    int Link = -1;   // the state of the longest shorter tail of it that ends elsewhere too
    TMove Own;       // its first move
    std::uint32_t First = 0;  // its further moves: FMoves[First, First + Count)
    std::uint16_t Count = 0, Room = 0;
  };

  TState& State(int i) { return FStates[static_cast<std::size_t>(i)]; }
  const TState& State(int i) const { return FStates[static_cast<std::size_t>(i)]; }

  int NewState(int Length, int Link) {
    TState S;
    S.Length = Length;
    S.Link = Link;
    FStates.push_back(S);
    return static_cast<int>(FStates.size()) - 1;
  }
  // Room for at least Moves further moves for the state, those it has kept.
  void Reserve(int Of, std::uint32_t Moves) {
    TState& S = State(Of);
    if (Moves <= S.Room) return;
    const auto First = static_cast<std::uint32_t>(FMoves.size());
    const auto Room = static_cast<std::uint16_t>(std::max<std::uint32_t>({2, Moves, 2u * S.Room}));
    FMoves.resize(FMoves.size() + Room);
    std::copy_n(FMoves.begin() + S.First, S.Count, FMoves.begin() + First);
    S.First = First;
    S.Room = Room;
  }
  // The move of the state on Byte, null when it has none.
  template <class TSelf>
  static auto Find(TSelf& Self, int From, unsigned char Byte) -> decltype(&Self.FMoves[0]) {
    auto& S = Self.FStates[static_cast<std::size_t>(From)];
    if (S.Own.Target < 0) return nullptr;
    if (S.Own.Byte == Byte) return &S.Own;
    for (std::uint32_t m = S.First; m < S.First + S.Count; ++m)
      if (Self.FMoves[m].Byte == Byte) return &Self.FMoves[m];
    return nullptr;
  }
  int Move(int From, unsigned char Byte) const {
    const TMove* M = Find(*this, From, Byte);
    return M ? M->Target : -1;
  }
  void AddMove(int From, unsigned char Byte, int Target) {
    if (State(From).Own.Target < 0) {
      State(From).Own = {Target, Byte};
      return;
    }
    Reserve(From, State(From).Count + 1u);
    TState& S = State(From);
    FMoves[S.First + S.Count++] = {Target, Byte};
  }
  // Sends From's move on Byte to Target when it goes to Was; false when it does not.
  bool Redirect(int From, unsigned char Byte, int Was, int Target) {
    TMove* M = Find(*this, From, Byte);
    if (!M || M->Target != Was) return false;
    M->Target = Target;
    return true;
  }

  std::vector<TState> FStates{TState{}};
  std::vector<TMove> FMoves;
  int FLast = 0;
};

// A record's words so far, and what occurs in them.  Most records have few words: until their
// words pass ShortWords bytes, a look through them all is quicker than the automaton, which takes
// them all at once then.
struct TIndexWords {
  static constexpr std::size_t ShortWords = 4096;
  std::string Words;
  TPartsOfText Parts;
  bool Indexed = false;  // Parts holds Words

  void Clear() {
    Words.clear();
    if (Indexed) Parts.Clear();
    Indexed = false;
  }
  bool Holds(std::string_view Word) const {
    return Indexed ? Parts.Contains(Word) : Words.find(Word) != std::string::npos;
  }
  void Add(std::string_view Word) {
    const std::size_t From = Words.size();
    Words += Word;
    Words += ' ';
    if (Indexed) {
      Parts.Append(std::string_view(Words).substr(From));
    } else if (Words.size() > ShortWords) {
      Parts.Append(Words);
      Indexed = true;
    }
  }
};

void AddWords(const std::string& Field, TIndexWords& Index) {
  const std::string Lower = LowerCase(Field);
  std::size_t From = 0;
  while (From <= Lower.size()) {
    std::size_t End = Lower.find_first_of(" ,:;", From);
    if (End == std::string::npos) End = Lower.size();
    const std::string_view Word(Lower.data() + From, End - From);
    // A word that occurs anywhere in the words so far, even inside another, is not added.
    if (Kept(Word) && !Index.Holds(Word)) Index.Add(Word);
    From = End + 1;
  }
}

std::string IndexWords(const ItemRecord& Record, TIndexWords& Index) {
  Index.Clear();
  AddWords(Record.Name, Index);
  for (const std::string& Field : Record.Descriptions) AddWords(Field, Index);
  for (const std::string& Field : Record.Details) AddWords(Field, Index);
  for (const std::string& Field : Record.Others) AddWords(Field, Index);
  return Index.Words;
}

}  // namespace

std::string IndexWords(const ItemRecord& Record) {
  TIndexWords Index;
  return IndexWords(Record, Index);
}

void BuildSearchIndex(const THandlerContext& Context, const std::string& FileName) {
  const TDatabase& D = Context.Database;
  TQnStringGrid SearchIndex(nullptr);
  ClearGrid(SearchIndex, 3, D.Count() + 1);
  SearchIndex.SetFixedCols(1);
  SearchIndex.SetFixedRows(0);
  SearchIndex.FieldDelimiter = ',';
  TIndexWords Index;  // its memory serves every record in turn
  for (int i = 0; i < D.Count(); ++i) {
    const ItemRecord& R = D.Record(i);
    SearchIndex.SetCells(1, i, R.Code);
    SearchIndex.SetCells(2, i, IndexWords(R, Index));
  }
  SearchIndex.SaveToCSV(FileName);
}
