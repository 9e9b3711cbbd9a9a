#include "dos/shell/shell_start.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

#include "dos/shell/host_program.h"

namespace shell {

namespace {

enum class Kind { kOther, kBash, kPosix, kZsh };

Kind KindOf(const std::string& shell) {
  const size_t slash = shell.rfind('/');
  const std::string name = slash == std::string::npos ? shell : shell.substr(slash + 1);
  if (name == "bash") return Kind::kBash;
  if (name == "sh" || name == "dash") return Kind::kPosix;
  if (name == "zsh") return Kind::kZsh;
  return Kind::kOther;
}

// `text` as one word of shell syntax, taken literally.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool HasVariable(const std::vector<std::string>& env, std::string_view name) {
  for (const std::string& entry : env)
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=')
      return true;
  return false;
}

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  for (std::string& entry : env) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      entry = name + "=" + value;
      return;
    }
  }
  env.push_back(name + "=" + value);
}

// A function for every spelling of "exit" but the shell's own lower-case one, so that EXIT,
// Exit, eXiT and the rest all end the shell with the status given (or the last one).
std::string ExitFunctions() {
  std::string text;
  for (int mask = 1; mask < 16; ++mask) {
    std::string name = "exit";
    for (int i = 0; i < 4; ++i)
      if (mask & (1 << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
    text += name + "() { exit \"$@\"; }\n";
  }
  return text;
}

// Puts the variable back as the user had it, for the programs the shell starts.
std::string RestoreLine(const std::vector<std::string>& env, const std::string& name) {
  if (!HasVariable(env, name)) return "unset " + name + "\n";
  return name + "=" + Quoted(EnvValue(env, name)) + "\n";
}

}  // namespace

ShellStart::ShellStart(const std::string& shell, std::vector<std::string> environment)
    : argv{shell}, env(std::move(environment)) {
  const Kind kind = KindOf(shell);
  if (kind == Kind::kOther) return;
  std::string base = EnvValue(env, "TMPDIR");
  if (base.empty() || base[0] != '/') base = "/tmp";
  std::string pattern = base + "/tsshell.XXXXXX";
  if (!::mkdtemp(pattern.data())) return;  // the shell starts as it always does
  folder_ = pattern;
  auto write = [this](const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    files_.push_back(path);
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && whole;
  };
  switch (kind) {
    case Kind::kBash:
      // Bash reads only the --rcfile given, in place of ~/.bashrc.
      if (write("bashrc", "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n" + ExitFunctions()))
        argv = {shell, "--rcfile", folder_ + "/bashrc"};
      break;
    case Kind::kPosix: {
      // An interactive sh reads the file ENV names, after parameter expansion.
      const std::string text = RestoreLine(env, "ENV") +
                               "if [ -n \"${ENV-}\" ]; then eval \"ts_rc=\\\"$ENV\\\"\"; "
                               "[ -r \"$ts_rc\" ] && . \"$ts_rc\"; unset ts_rc; fi\n" +
                               ExitFunctions();
      if (write("shrc", text)) SetVariable(env, "ENV", folder_ + "/shrc");
      break;
    }
    case Kind::kZsh: {
      // zsh reads .zshenv and .zshrc from ZDOTDIR: ours read the user's (from the ZDOTDIR
      // the user's .zshenv may set) and give ZDOTDIR back before the user's .zshrc runs.
      const std::string ours = Quoted(folder_);
      const std::string zshenv = RestoreLine(env, "ZDOTDIR") +
                                 "[ -f \"${ZDOTDIR:-$HOME}/.zshenv\" ] && "
                                 ". \"${ZDOTDIR:-$HOME}/.zshenv\"\n"
                                 "ts_zdotdir=\"${ZDOTDIR-}\"; ts_zdotset=${ZDOTDIR+1}\n"
                                 "ZDOTDIR=" +
                                 ours + "\n";
      const std::string zshrc =
          "if [ -n \"$ts_zdotset\" ]; then ZDOTDIR=\"$ts_zdotdir\"; "
          "else unset ZDOTDIR; fi\nunset ts_zdotdir ts_zdotset\n"
          "[ -f \"${ZDOTDIR:-$HOME}/.zshrc\" ] && "
          ". \"${ZDOTDIR:-$HOME}/.zshrc\"\n" +
          ExitFunctions();
      if (write(".zshenv", zshenv) && write(".zshrc", zshrc)) SetVariable(env, "ZDOTDIR", folder_);
      break;
    }
    case Kind::kOther:
      break;
  }
}

ShellStart::~ShellStart() {
  for (const std::string& path : files_) ::unlink(path.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

}  // namespace shell
