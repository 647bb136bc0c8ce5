// Shell completion scripts. Each one asks the program itself, through its
// hidden __complete command, for the words that fit; when there are none the
// shell falls back to completing file names.
#include <cctype>
#include <string>

#include "cli/command.h"
#include "cli/internal.h"

namespace cli {
namespace {

// A shell identifier made from the program name.
std::string Ident(std::string_view name) {
  // Every byte that is not a letter, digit or underscore becomes an underscore, so my-tool gives
  // my_tool. The templates put an underscore in front of the result, so a leading digit does no
  // harm. The cast matters because isalnum is undefined for negative char values.
  std::string out;
  for (char ch : name) out += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') ? ch : '_';
  return out;
}

// POSIX single quotes (bash, zsh).
std::string ShQuote(std::string_view s) {
  // Nothing can be escaped inside POSIX single quotes, so a quote closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Fish does read backslash escapes inside single quotes, for the quote and the backslash itself,
// so both need one in front: it's becomes 'it\'s'.
std::string FishQuote(std::string_view s) {
  std::string out = "'";
  for (char ch : s) {
    if (ch == '\'' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "'";
}

// PowerShell writes a quote inside single quotes by doubling it: it's becomes 'it''s'.
std::string PsQuote(std::string_view s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

// Replaces the placeholders of a script template. The caller passes the program name already
// quoted, because the quoting rule differs by shell.
std::string Fill(std::string text, const Command& root, std::string quoted) {
  auto replace = [&](std::string_view key, const std::string& value) {
    // The search goes on after the inserted value, so a value that contains its own key cannot
    // loop forever.
    for (size_t p = 0; (p = text.find(key, p)) != std::string::npos; p += value.size())
      text.replace(p, key.size(), value);
  };
  replace("@ID@", Ident(root.Name()));
  replace("@QNAME@", quoted);
  // This value stands unquoted in the header lines, so it gets the identifier form and not the raw
  // name.
  replace("@NAME@", Ident(root.Name()));
  replace("@COMPLETE@", std::string(detail::kCompleteCommand));
  return text;
}

}  // namespace

// With cword at 3, the slice passes words 1 and 2 and then the word under the cursor as the last
// argument, even when it is empty. Each answer line is cut at its first tab, which drops the
// description.
std::string BashCompletion(const Command& root) {
  return Fill(R"(# bash completion for @NAME@
__@ID@_complete() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        _get_comp_words_by_ref -n =: cur words cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
    fi
    local out line
    out=$("${words[0]}" @COMPLETE@ "${words[@]:1:cword-1}" "$cur" 2>/dev/null) || return 0
    COMPREPLY=()
    while IFS= read -r line; do
        [[ -n $line ]] && COMPREPLY+=("${line%%$'\t'*}")
    done <<<"$out"
    if declare -F __ltrim_colon_completions >/dev/null 2>&1; then
        __ltrim_colon_completions "$cur"
    fi
    return 0
}
complete -o default -F __@ID@_complete @QNAME@
)",
              root, ShQuote(root.Name()));
}

// Arrays count from 1 here, so words[1] is the program. A line without a tab leaves desc equal to
// the line, and the word then serves as its own description. cands and descs must grow together,
// since compadd pairs them by index. The funcstack test tells an autoloaded run, which completes
// at once, from a sourced one, which only registers the function.
std::string ZshCompletion(const Command& root) {
  return Fill(R"(#compdef @NAME@
# zsh completion for @NAME@
_@ID@() {
    local -a lines cands descs
    local line word desc
    lines=("${(@f)$("${words[1]}" @COMPLETE@ "${(@)words[2,CURRENT-1]}" "${words[CURRENT]}" 2>/dev/null)}")
    for line in "${lines[@]}"; do
        [[ -z $line ]] && continue
        word=${line%%$'\t'*}
        desc=${line#*$'\t'}
        cands+=("$word")
        if [[ $desc == "$line" ]]; then descs+=("$word"); else descs+=("$word  -- $desc"); fi
    done
    if (( ${#cands} )); then
        compadd -l -d descs -- "${cands[@]}"
    else
        _files
    fi
}
if [[ "${funcstack[1]}" == "_@ID@" ]]; then
    _@ID@ "$@"
else
    compdef _@ID@ @QNAME@
fi
)",
              root, ShQuote(root.Name()));
}

// The condition runs the program once to see whether anything fits, and -a runs it again for the
// words. Since -f belongs to the conditional rule, file names stay available when there are no
// candidates.
std::string FishCompletion(const Command& root) {
  return Fill(R"(# fish completion for @NAME@
function __@ID@_candidates
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct)
    $tokens[1] @COMPLETE@ $tokens[2..] $cur 2>/dev/null
end
function __@ID@_has_candidates
    set -l found (__@ID@_candidates)
    test (count $found) -gt 0
end
complete -c @QNAME@ -e
complete -c @QNAME@ -n __@ID@_has_candidates -f -a '(__@ID@_candidates)'
)",
              root, FishQuote(root.Name()));
}

// For "tool get po" with the cursor at the end, the elements are tool, get and po; po is dropped
// from the words because it is passed separately as the partial word. The description falls back
// to the word itself, since CompletionResult rejects an empty tooltip.
std::string PowerShellCompletion(const Command& root) {
  return Fill(R"(# powershell completion for @NAME@
Register-ArgumentCompleter -Native -CommandName @QNAME@ -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $elements = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.EndOffset -le $CursorPosition } |
        ForEach-Object { $_.Extent.Text })
    $program = $elements[0]
    $words = @($elements | Select-Object -Skip 1)
    if ($WordToComplete -ne '' -and $words.Count -gt 0) {
        $words = @($words | Select-Object -First ($words.Count - 1))
    }
    $partial = $WordToComplete
    # Before 7.3 an empty argument is dropped on the way to a native program.
    if ($partial -eq '' -and $PSVersionTable.PSVersion -lt [version]'7.3.0') { $partial = '""' }
    & $program @COMPLETE@ @words $partial 2>$null | ForEach-Object {
        $parts = $_ -split "`t", 2
        $desc = if ($parts.Count -gt 1 -and $parts[1]) { $parts[1] } else { $parts[0] }
        [System.Management.Automation.CompletionResult]::new($parts[0], $parts[0], 'ParameterValue', $desc)
    }
}
)",
              root, PsQuote(root.Name()));
}

}  // namespace cli
