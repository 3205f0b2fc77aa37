/*
 * Writes Dates as text and reads them back using Qt-style patterns. tokenizeAll splits a pattern
 * into runs of letters and literal text, and withoutTimeZone drops the 't' runs and trims the
 * blanks they leave at the ends. formatWith renders these tokens from DateParts, and Parser walks
 * the same tokens over an input, filling DateParts and the AM/PM state. parseWith then checks the
 * ranges. TextToDate tries the date and time together first, then the time alone, then the date
 * alone.
 */
#include "core/text/date_text.h"

#include <cctype>
#include <vector>

namespace tarnwick {

namespace {

// A run of one pattern letter and its length; with letter 0, literal text.
struct Token {
    char letter = 0; // 0 for literal text
    int count = 0;
    std::string literal;
};

std::vector<Token> tokenizeAll(std::string_view pattern)
{
    std::vector<Token> tokens;
    // Neighbouring literal pieces merge into one token; for example, "HH 'h'" ends in a single
    // literal " h".
    auto addLiteral = [&tokens](std::string_view text) {
        if (text.empty())
            return;
        if (tokens.empty() || tokens.back().letter != 0)
            tokens.push_back(Token {});
        tokens.back().literal.append(text);
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            // 'quoted text', with '' standing for one quote
            std::size_t j = i + 1;
            // Two quotes that open a quote stand for one literal quote.
            if (j < pattern.size() && pattern[j] == '\'') {
                addLiteral("'");
                i = j + 1;
                continue;
            }
            std::string text;
            // An unclosed quote takes the rest of the pattern, and i then moves past the end,
            // which ends the loop.
            while (j < pattern.size()) {
                if (pattern[j] == '\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                        text.push_back('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text.push_back(pattern[j++]);
            }
            addLiteral(text);
            i = j + 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            // Letters outside this set, such as 'x', stay literal text.
            if (std::string_view("dMyhHmszAapt").find(c) != std::string_view::npos) {
                // "AP"/"ap" is one token: the designator
                if ((c == 'A' || c == 'a') && j < pattern.size() && (pattern[j] == 'P' || pattern[j] == 'p')) {
                    tokens.push_back(Token {c, 2, {}});
                    i = j + 1;
                    continue;
                }
                tokens.push_back(Token {c, static_cast<int>(j - i), {}});
            } else {
                addLiteral(pattern.substr(i, j - i));
            }
            i = j;
            continue;
        }
        addLiteral(pattern.substr(i, 1));
        ++i;
    }
    return tokens;
}

// The time zone ("t") is never written nor read; blanks it leaves at either end go with it.
std::vector<Token> withoutTimeZone(std::vector<Token> tokens)
{
    std::erase_if(tokens, [](const Token &token) { return token.letter == 't'; });
    auto trim = [](Token &token, bool front) {
        std::string &text = token.literal;
        if (front)
            text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
        else
            text.erase(text.find_last_not_of(' ') + 1);
    };
    // Only the literals at the two ends are trimmed. "h:mm:ss AP t" loses the blank before the
    // removed t, while blanks inside the pattern stay and match any run of blanks.
    if (!tokens.empty() && tokens.back().letter == 0) {
        trim(tokens.back(), false);
        if (tokens.back().literal.empty())
            tokens.pop_back();
    }
    if (!tokens.empty() && tokens.front().letter == 0) {
        trim(tokens.front(), true);
        if (tokens.front().literal.empty())
            tokens.erase(tokens.begin());
    }
    return tokens;
}

std::vector<Token> tokenize(std::string_view pattern)
{
    return withoutTimeZone(tokenizeAll(pattern));
}

bool hasDesignator(const std::vector<Token> &tokens)
{
    for (const Token &token : tokens)
        if (token.letter == 'A' || token.letter == 'a')
            return true;
    return false;
}

void appendNumber(std::string &out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string formatWith(const std::vector<Token> &tokens, const DateParts &parts, int weekday,
                       const DateTextFormat &format)
{
    // When the pattern has any designator, 'h' is written on the 12-hour clock.
    const bool twelveHour = hasDesignator(tokens);
    std::string out;
    for (const Token &token : tokens) {
        switch (token.letter) {
        case 0:
            out += token.literal;
            break;
        case 'd':
            if (token.count >= 4)
                out += format.dayNames[weekday];
            else if (token.count == 3)
                out += format.shortDayNames[weekday];
            else
                appendNumber(out, parts.day, token.count);
            break;
        case 'M':
            if (token.count >= 4)
                out += format.monthNames[parts.month - 1];
            else if (token.count == 3)
                out += format.shortMonthNames[parts.month - 1];
            else
                appendNumber(out, parts.month, token.count);
            break;
        case 'y':
            if (token.count == 2)
                appendNumber(out, ((parts.year % 100) + 100) % 100, 2);
            else
                appendNumber(out, parts.year, 4);
            break;
        case 'h': {
            int hour = parts.hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12: 00:30 becomes 12:30, and 13:30 becomes 1:30.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, token.count >= 2 ? 2 : 1);
            break;
        }
        case 'H':
            appendNumber(out, parts.hour, token.count >= 2 ? 2 : 1);
            break;
        case 'm':
            appendNumber(out, parts.minute, token.count >= 2 ? 2 : 1);
            break;
        case 's':
            appendNumber(out, parts.second, token.count >= 2 ? 2 : 1);
            break;
        case 'z':
            // Milliseconds are always written as zero, since PartsFromDate keeps only whole
            // seconds.
            out.append(token.count >= 3 ? "000" : "0");
            break;
        case 'A':
            out += parts.hour < 12 ? format.amText : format.pmText;
            break;
        case 'a':
            out += lowered(parts.hour < 12 ? format.amText : format.pmText);
            break;
        default: // 't', the time zone, is never written
            break;
        }
    }
    return out;
}

// Matches an input against a token list from left to right, with m_pos as the only cursor. A token
// that fails to match fails the whole parse.
class Parser
{
public:
    Parser(std::string_view text, const DateTextFormat &format)
        : m_text(text)
        , m_format(format)
    {
    }

    // parts receives each field that was read; pm and sawDesignator come from A/a; hour12 holds
    // the 'h' value and stays as the caller set it when there is no 'h'. Trailing blanks are
    // accepted, but any other text left over is not.
    bool parse(const std::vector<Token> &tokens, DateParts &parts, bool &pm, bool &sawDesignator, int &hour12)
    {
        for (const Token &token : tokens) {
            switch (token.letter) {
            case 0:
                if (!matchLiteral(token.literal))
                    return false;
                break;
            case 'd':
                if (token.count >= 3) {
                    // Weekday names must match, but they are thrown away: the date itself decides
                    // the weekday.
                    if (matchName(token.count >= 4 ? m_format.dayNames : m_format.shortDayNames, 7) < 0)
                        return false;
                } else if (!readNumber(parts.day, 1, 2)) {
                    return false;
                }
                break;
            case 'M':
                if (token.count >= 3) {
                    const int index = matchName(token.count >= 4 ? m_format.monthNames : m_format.shortMonthNames, 12);
                    if (index < 0)
                        return false;
                    parts.month = index + 1;
                } else if (!readNumber(parts.month, 1, 2)) {
                    return false;
                }
                break;
            case 'y':
                if (token.count == 2) {
                    int year = 0;
                    // Exactly two digits: 00 to 49 mean the 2000s and 50 to 99 the 1900s, so "49"
                    // is 2049 and "50" is 1950.
                    if (!readNumber(year, 2, 2))
                        return false;
                    parts.year = year < 50 ? 2000 + year : 1900 + year;
                } else if (!readNumber(parts.year, 1, 4)) {
                    return false;
                }
                break;
            case 'h':
                if (!readNumber(hour12, 1, 2))
                    return false;
                // Also stored as the hour, so 'h' without a designator reads the 24-hour value;
                // parseWith replaces it when a designator was read.
                parts.hour = hour12;
                break;
            case 'H':
                if (!readNumber(parts.hour, 1, 2))
                    return false;
                break;
            case 'm':
                if (!readNumber(parts.minute, 1, 2))
                    return false;
                break;
            case 's':
                if (!readNumber(parts.second, 1, 2))
                    return false;
                break;
            case 'z': {
                int ignored = 0;
                if (!readNumber(ignored, 1, 3))
                    return false;
                break;
            }
            case 'A':
            case 'a':
                sawDesignator = true;
                // The AM text is tried before the PM text, without regard to case, so "am" reads
                // for "AM".
                if (matchInsensitive(m_format.amText))
                    pm = false;
                else if (matchInsensitive(m_format.pmText))
                    pm = true;
                else
                    return false;
                break;
            default:
                break;
            }
        }
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
        return m_pos == m_text.size();
    }

private:
    bool matchLiteral(std::string_view literal)
    {
        for (const char c : literal) {
            if (c == ' ') {
                // a run of blanks of the pattern ("h:mm  ss", or blanks the time zone left) stands for any run
                const bool inRun = m_pos > 0 && m_text[m_pos - 1] == ' ';
                if (!inRun && (m_pos >= m_text.size() || m_text[m_pos] != ' '))
                    return false;
                while (m_pos < m_text.size() && m_text[m_pos] == ' ')
                    ++m_pos;
                continue;
            }
            if (m_pos >= m_text.size() || m_text[m_pos] != c)
                return false;
            ++m_pos;
        }
        return true;
    }

    bool readNumber(int &value, int minDigits, int maxDigits)
    {
        int digits = 0;
        int result = 0;
        // Reading stops at maxDigits, so "123" in a two-digit field reads 12 and leaves 3 for the
        // next token.
        while (digits < maxDigits && m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
            result = result * 10 + (m_text[m_pos] - '0');
            ++m_pos;
            ++digits;
        }
        if (digits < minDigits)
            return false;
        value = result;
        return true;
    }

    bool matchInsensitive(std::string_view word)
    {
        // m_pos never passes the text's size, so the subtraction cannot wrap. An empty AM or PM
        // text never matches.
        if (word.empty() || m_text.size() - m_pos < word.size())
            return false;
        if (lowered(m_text.substr(m_pos, word.size())) != lowered(word))
            return false;
        m_pos += word.size();
        return true;
    }

    // Returns the index of the longest of count names at m_pos, or -1 with m_pos unchanged.
    int matchName(const std::string *names, int count)
    {
        // longest match first, so that "June" is not taken for "Jun"
        int best = -1;
        std::size_t bestLength = 0;
        for (int i = 0; i < count; ++i) {
            const std::string &name = names[i];
            // The strict > keeps the first of two names of equal length.
            if (name.size() > bestLength && m_text.size() - m_pos >= name.size() &&
                lowered(m_text.substr(m_pos, name.size())) == lowered(name)) {
                best = i;
                bestLength = name.size();
            }
        }
        m_pos += bestLength;
        return best;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    const DateTextFormat &m_format;
};

std::optional<DateParts> parseWith(std::string_view text, const std::vector<Token> &tokens,
                                   const DateTextFormat &format, bool hasDate)
{
    DateParts parts;
    // These are the DateParts defaults again: a time read alone lands on day 0, which DateToText
    // writes as the time alone.
    if (!hasDate) {
        parts.year = 1899;
        parts.month = 12;
        parts.day = 30;
    }
    bool pm = false;
    bool sawDesignator = false;
    int hour12 = -1;
    Parser parser(text, format);
    if (!parser.parse(tokens, parts, pm, sawDesignator, hour12))
        return std::nullopt;
    // Applied only when both a designator and 'h' were read: 12 AM gives 0, 12 PM gives 12, 1 PM
    // gives 13, and an 'h' outside 1..12 is rejected.
    if (sawDesignator && hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12)
            return std::nullopt;
        parts.hour = hour12 % 12 + (pm ? 12 : 0);
    }
    // The ranges are checked only after all fields are read, because the day's limit depends on
    // the month and year: 29 February passes only in a leap year.
    if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month) ||
        parts.hour > 23 || parts.minute > 59 || parts.second > 59)
        return std::nullopt;
    return parts;
}

std::string trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // isspace also trims tabs and line ends, not just blanks.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

} // namespace

std::string DateToText(Date date, const DateTextFormat &format)
{
    const DateParts parts = PartsFromDate(date);
    const int weekday = Weekday(parts);
    // Day 0 is 30 December 1899, the day a time of day alone has.
    const bool dayZero = DayCount(parts) == 0;
    const bool midnight = parts.hour == 0 && parts.minute == 0 && parts.second == 0;
    const std::string timeText = formatWith(tokenize(format.timePattern), parts, weekday, format);
    if (dayZero)
        return timeText;
    const std::string dateText = formatWith(tokenize(format.datePattern), parts, weekday, format);
    // At day 0 the time is written even at midnight, as "00:00:00" with the default format.
    if (midnight)
        return dateText;
    return dateText + ' ' + timeText;
}

std::optional<Date> TextToDate(std::string_view text, const DateTextFormat &format)
{
    const std::string input = trimmed(text);
    if (input.empty())
        return std::nullopt;
    // The date and the time are joined by a single blank literal, which in reading accepts any run
    // of blanks.
    std::vector<Token> both = tokenize(format.datePattern);
    both.push_back(Token {0, 0, " "});
    const std::vector<Token> timeTokens = tokenize(format.timePattern);
    both.insert(both.end(), timeTokens.begin(), timeTokens.end());

    if (auto parts = parseWith(input, both, format, true))
        return DateFromParts(*parts);
    // The time alone before the date alone: where both read the text ("01.01.00" is 1:01 and also 1 January of
    // year 0 in Danish), it was written as a time, the form a stored time of day has.
    if (auto parts = parseWith(input, timeTokens, format, false))
        return DateFromParts(*parts);
    if (auto parts = parseWith(input, tokenize(format.datePattern), format, true))
        return DateFromParts(*parts);
    return std::nullopt;
}

} // namespace tarnwick
