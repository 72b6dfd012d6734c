// tools/layercheck.py run as a program on a tiny repository made here: which include lines break
// the folder layers, the arrows it counts between top folders and between wceui's rooms, and which
// lines of app/ write a global of the folders below it.
#include "tests/tools/PythonToolFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct SCase {
  const char* file;
  const char* include;  // the included path, written from the repository root
  int status;
  const char* output;  // what the checker prints
};

const SCase kCases[] = {
    {"engine/Engine.cpp", "phonelink/CorvaneAdb.h", 0, ""},
    {"app/Main.cpp", "platform/kernel/Kernel.h", 0, ""},
    {"tests/engine/EngineTest.cpp", "app/Main.h", 0, ""},
    {"phonesim/Phone.cpp", "phonesim_pb/Control.pb.h", 0, ""},
    {"engine/Engine.cpp", "app/Main.h", 1,
     "engine/Engine.cpp:2: #include \"app/Main.h\": engine may not include app\n"
     "1 include line(s) break the folder layers.\n"},
    {"wceui/core/Layer.cpp", "services/Log.h", 1,
     "wceui/core/Layer.cpp:2: #include \"services/Log.h\": wceui may not include services\n"
     "1 include line(s) break the folder layers.\n"},
    {"wceui/core/Layer.cpp", "wceui/base/Log.h", 0, ""},
    {"wceui/base/Log.cpp", "wceui/core/Layer.h", 1,
     "wceui/base/Log.cpp:2: #include \"wceui/core/Layer.h\": wceui/base may not include wceui/core\n"
     "1 include line(s) break the folder layers.\n"},
    {"wceui/core/Layer.cpp", "wceui/styles/Style.h", 0, ""},
    {"wceui/drawing/Bitmap.cpp", "wceui/core/Layer.h", 1,
     "wceui/drawing/Bitmap.cpp:2: #include \"wceui/core/Layer.h\": wceui/drawing may not include wceui/core\n"
     "1 include line(s) break the folder layers.\n"},
    {"wceui/styles/Style.cpp", "wceui/widgets/Button.h", 1,
     "wceui/styles/Style.cpp:2: #include \"wceui/widgets/Button.h\": wceui/styles may not include "
     "wceui/widgets\n"
     "1 include line(s) break the folder layers.\n"},
    {"wceui/core/Layer.cpp", "wceui/resources/Bitmap.h", 1,
     "wceui/core/Layer.cpp:2: #include \"wceui/resources/Bitmap.h\": names no room of wceui/\n"
     "1 include line(s) break the folder layers.\n"},
    {"wceui/Loose.cpp", "platform/gdi/Gdi.h", 1,
     "wceui/Loose.cpp:2: #include \"platform/gdi/Gdi.h\": a file of wceui/ outside its rooms\n"
     "1 include line(s) break the folder layers.\n"},
    {"phonesim/Phone.cpp", "platform/kernel/Kernel.h", 1,
     "phonesim/Phone.cpp:2: #include \"platform/kernel/Kernel.h\": phonesim may not include platform\n"
     "1 include line(s) break the folder layers.\n"},
    {"services/Log.cpp", "Local.h", 1,
     "services/Log.cpp:2: #include \"Local.h\": names no top folder of the repository\n"
     "1 include line(s) break the folder layers.\n"},
};

// The globals of the folders below app/, as their headers declare them.
const char kEngineHeader[] =
    "#pragma once\n"
    "struct Flags { int m_bUsbIn; int m_a[2]; };\n"
    "struct Session { Flags m_Flags; };\n"
    "extern Session g_Session;\n"
    "extern \"C\" int Engine_Ask();\n"
    "extern int Engine_Count(int n);\n"
    "// extern int g_nCommented;\n"
    "inline std::atomic<int>& g_nCount = g_Session.m_Count;\n"
    "inline Flags& g_Flags = g_Session.m_Flags;\n"
    "inline int& Engine_Ref(int n) { return n; }\n";
const char kServicesHeader[] =
    "#pragma once\nextern const char* const g_szTexts[2];\nextern Config g_Config;\n";

struct SWriteCase {
  const char* code;     // one line of app/Main.cpp
  const char* written;  // what the checker names as written, or nullptr for nothing
  const char* header;   // where the global written is declared
};

const SWriteCase kWriteCases[] = {
    {"g_nCount = 0;", "g_nCount", "engine/Engine.h"},
    {"x = g_nCount = 0;", "g_nCount", "engine/Engine.h"},
    {"++g_nCount;", "g_nCount", "engine/Engine.h"},
    {"g_nCount--;", "g_nCount", "engine/Engine.h"},
    {"g_nCount <<= 1;", "g_nCount", "engine/Engine.h"},
    {"g_nCount |= 4;", "g_nCount", "engine/Engine.h"},
    {"g_nCount.store(1);", "g_nCount", "engine/Engine.h"},
    {"if (g_nCount.exchange(0)) f();", "g_nCount", "engine/Engine.h"},
    {"g_nCount . fetch_add(1);", "g_nCount", "engine/Engine.h"},
    {"g_Flags.m_bUsbIn = 1;", "g_Flags.m_bUsbIn", "engine/Engine.h"},
    {"g_Flags.m_a[i + 1] = 1;", "g_Flags.m_a[i+1]", "engine/Engine.h"},
    {"g_Session.m_Flags.m_bUsbIn = 0;", "g_Session.m_Flags.m_bUsbIn", "engine/Engine.h"},
    {"g_Config = Config();", "g_Config", "services/Config.h"},
    {"int n = g_nCount;", nullptr, nullptr},
    {"int n = g_nCount.load();", nullptr, nullptr},
    {"if (g_nCount == 0 || g_nCount <= 1 || g_nCount >= 2 || g_nCount != 3) f();", nullptr, nullptr},
    {"f(g_Flags.m_bUsbIn);", nullptr, nullptr},
    {"m_Other.g_nCount = 1;", nullptr, nullptr},
    {"g_nCountOfMine = 1;", nullptr, nullptr},
    {"g_nCommented = 1;", nullptr, nullptr},
    {"Log(\"g_nCount = %d\", g_nCount);", nullptr, nullptr},
    {"// g_nCount = 0;", nullptr, nullptr},
    {"/* g_nCount = 0; */ f();", nullptr, nullptr},
    {"Engine_Count(1);", nullptr, nullptr},
};

class LayerCheck : public PythonToolFixture {
 protected:
  LayerCheck() : PythonToolFixture(LAYERCHECK_PATH) {}

  void Put(const std::string& file, const std::string& text) {
    fs::create_directories((m_dir / file).parent_path());
    std::ofstream(m_dir / file) << text;
  }
  // The checker reads only the files git tracks.
  void Track() {
    const std::string command =
        "git -C " + m_dir.string() + " init -q && git -C " + m_dir.string() + " add .";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(LayerCheck, AnIncludeUpwardIsNamedByItsLine) {
  for (const SCase& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
    fs::remove_all(m_dir / ".git");
    for (const char* top : {"app", "engine", "wceui", "services", "phonesim", "tests"})
      fs::remove_all(m_dir / top);
    Put(c.file, std::string("// one file\n#include \"") + c.include + "\"\n#include <vector>\n");
    Track();
    EXPECT_EQ(Run(m_dir.string()), c.status);
    EXPECT_EQ(Output(), c.output);
  }
}

TEST_F(LayerCheck, AWriteOfAGlobalBelowTheShellIsNamedByItsLine) {
  for (const SWriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.code);
    fs::remove_all(m_dir / ".git");
    fs::remove_all(m_dir / "app");
    Put("engine/Engine.h", kEngineHeader);
    Put("services/Config.h", kServicesHeader);
    Put("app/Main.cpp", std::string("#include \"engine/Engine.h\"\nvoid Main() {\n") + c.code + "\n}\n");
    Track();
    if (c.written == nullptr) {
      EXPECT_EQ(Run(m_dir.string()), 0);
      EXPECT_EQ(Output(), "");
      continue;
    }
    EXPECT_EQ(Run(m_dir.string()), 1);
    EXPECT_EQ(Output(), std::string("app/Main.cpp:3: ") + c.code + ": app may not write " + c.written +
                            ", a global of " + c.header + "\n1 line(s) write a global of a folder below.\n");
  }
}

// The engine, its tests and the tests of the shell write the engine's globals; a global of app/
// is app's own.
TEST_F(LayerCheck, OnlyTheShellIsHeldToReadingTheGlobalsBelow) {
  Put("engine/Engine.h", kEngineHeader);
  Put("engine/Engine.cpp", "void Run() { ++g_nCount; g_Flags.m_bUsbIn = 1; }\n");
  Put("tests/app/MainTest.cpp", "void Reset() { g_nCount = 0; }\n");
  Put("app/Messages.h", "extern unsigned NMSG_SHOW;\n");
  Put("app/Messages.cpp", "void Register() { NMSG_SHOW = 7; }\n");
  Track();
  EXPECT_EQ(Run(m_dir.string()), 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(LayerCheck, ListsArrowsWithCountsAndNamesAForbiddenRoomArrow) {
  Put("app/Main.cpp",
      "#include \"engine/Engine.h\"\n#include \"engine/Engine.h\"\n#include \"app/Main.h\"\n");
  Put("wceui/core/Layer.cpp", "#include \"wceui/styles/Style.h\"\n#include \"wceui/core/Layer.h\"\n");
  Put("wceui/styles/Style.cpp", "#include \"wceui/core/Layer.h\"\n#include \"platform/gdi/Gdi.h\"\n");
  Put("engine/Untracked.cpp", "#include \"app/Main.h\"\n");
  Track();
  ASSERT_EQ(std::system(("git -C " + m_dir.string() + " rm -q --cached engine/Untracked.cpp").c_str()), 0);
  EXPECT_EQ(Run("--list " + m_dir.string()), 1);
  EXPECT_EQ(
      Output(),
      "Arrows between top folders (include lines):\n"
      "app -> engine 2\n"
      "wceui -> platform 1\n"
      "\n"
      "Arrows between the rooms of wceui/ (include lines):\n"
      "core -> styles 1\n"
      "styles -> core 1\n"
      "wceui/styles/Style.cpp:1: #include \"wceui/core/Layer.h\": wceui/styles may not include wceui/core\n"
      "1 include line(s) break the folder layers.\n");
}

}  // namespace
