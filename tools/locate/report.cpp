/*
 * Writes located rows in four formats and can send each row to two writers at once. The table and
 * CSV writers turn a row into a list of cells and differ only in how a line of cells is laid out.
 * The JSON and JSON-lines writers build one ordered JSON object per row, keyed by column name, and
 * differ only in what surrounds each object. The column lists come from the *_columns functions,
 * and the writers assume cells come in that same order. Every write is flushed at once, and any
 * failed write throws.
 */
#include "report.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "tool_error.h"

namespace tools {

std::vector<std::string> direction_columns() { return {"time_s", "outcome", "angle"}; }

// Each delay is named against microphone 0; for example, 3 pairs give time_s, delay_0_1, delay_0_2
// and delay_0_3.
std::vector<std::string> delay_columns(int pairs) {
    std::vector<std::string> columns{"time_s"};
    for (int p = 1; p <= pairs; ++p) columns.push_back("delay_0_" + std::to_string(p));
    return columns;
}

// The overruns column appears only for sources that can overrun, matching the rows whose LiveStamp
// carries an overrun count.
std::vector<std::string> live_columns(bool with_overruns) {
    if (with_overruns) return {"capture_time", "overruns"};
    return {"capture_time"};
}

std::vector<std::string> framing_columns() { return {"x", "y", "width", "height", "shot", "ids"}; }

namespace {

using Cells = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// Whoever reads the results sees each row when it is decided, and a full disk or a closed
// reader is noticed at once.
void put(std::FILE *out, const std::string &text) {
    // A short write or a failed flush throws right away, with errno's text, before any other call
    // can change errno.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        throw ToolError(std::string("cannot write the results: ") + std::strerror(errno));
}

// Fixed-point text; for example, 1.5 with 3 decimals gives "1.500".
std::string time_text(double t, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << t;
    return s.str();
}

// A missing value is written as the given text: "-" in tables and empty in CSV.
std::string optional_text(const std::optional<int> &v, const std::string &none) {
    return v ? std::to_string(*v) : none;
}

Json optional_json(const std::optional<int> &v) { return v ? Json(*v) : Json(nullptr); }

// The nearest double to one decimal, which JSON writes with one decimal; never -0.0.
double tenths(double angle) { return std::round(angle * 10) / 10 + 0.0; }

// "1:-49.6* 2:30.0": id, angle, and a star while speaking.
std::string talkers_text(const std::vector<ssl_stream::Talker> &talkers) {
    std::string text;
    for (const auto &t : talkers) {
        char one[48];
        std::snprintf(one, sizeof one, "%s%d:%.1f%s", text.empty() ? "" : " ", t.id, tenths(t.angle),
                      t.speaking ? "*" : "");
        text += one;
    }
    return text;
}

// For example, the ids {2, 5} give "2 5", and an empty list gives the none text.
std::string ids_text(const std::vector<int> &ids, const std::string &none) {
    std::string text;
    for (int id : ids) text += (text.empty() ? "" : " ") + std::to_string(id);
    return text.empty() ? none : text;
}

Json talkers_json(const std::vector<ssl_stream::Talker> &talkers) {
    // Starting from an empty array means a row with no talkers writes [] rather than null.
    Json list = Json::array();
    for (const auto &t : talkers)
        list.push_back(Json{{"id", t.id}, {"angle", tenths(t.angle)}, {"speaking", t.speaking}});
    return list;
}

// Table and CSV differ only in how a line of cells is laid out.
class TextWriter : public ReportWriter {
public:
    TextWriter(std::FILE *out, std::string none, int decimals)
        : out_(out), none_(std::move(none)), decimals_(decimals) {}

    void row(const DirectionRow &r) override {
        // The cells follow the column order: time, outcome, angle, then live, talkers and framing
        // when present.
        Cells cells{time_text(r.time_s, decimals_), outcome_word(r.outcome),
                    optional_text(r.angle, none_)};
        add_live(cells, r.live);
        if (r.talkers) cells.push_back(talkers_text(*r.talkers));
        if (r.framing) add_framing(cells, *r.framing);
        put(out_, line(cells));
    }
    void row(const DelayRow &r) override {
        Cells cells{time_text(r.time_s, decimals_)};
        for (const auto &d : r.delays) cells.push_back(optional_text(d, none_));
        add_live(cells, r.live);
        put(out_, line(cells));
    }
    void finish() override {}

protected:
    virtual std::string line(const Cells &cells) const = 0;
    std::FILE *out_;

private:
    void add_live(Cells &cells, const std::optional<LiveStamp> &live) const {
        if (!live) return;
        cells.push_back(live->capture_time);
        // The overruns cell is added only when the stamp carries a count, which matches the header
        // having that column.
        if (live->overruns) cells.push_back(std::to_string(*live->overruns));
    }
    void add_framing(Cells &cells, const ssl_stream::Framing &f) const {
        for (int v : {f.crop.x, f.crop.y, f.crop.width, f.crop.height}) cells.push_back(std::to_string(v));
        cells.push_back(ssl_stream::shot_word(f.shot));
        cells.push_back(ids_text(f.ids, none_));
    }

    std::string none_;
    int decimals_;
};

class CsvWriter : public TextWriter {
public:
    // CSV writes missing values as empty cells and times to 6 decimals. The header line is written
    // as soon as the writer is built.
    CsvWriter(std::FILE *out, const Cells &columns) : TextWriter(out, "", 6) {
        put(out_, line(columns));
    }

private:
    std::string line(const Cells &cells) const override {
        std::string text;
        // Cells are joined with commas as they are, with no quoting.
        for (const auto &c : cells) text += (text.empty() ? "" : ",") + c;
        return text + '\n';
    }
};

class TableWriter : public TextWriter {
public:
    TableWriter(std::FILE *out, const Cells &columns) : TextWriter(out, "-", 3) {
        // Every column gets the default width except capture_time, which gets a wider one; the
        // first column always gets the time width.
        for (const auto &c : columns) widths_.push_back(c == "capture_time" ? kStampWidth : kWidth);
        widths_.front() = kTimeWidth;
        put(out_, line(columns));
    }

private:
    static constexpr int kTimeWidth = 10;
    static constexpr int kWidth = 16;
    static constexpr int kStampWidth = 27;

    std::string line(const Cells &cells) const override {
        std::ostringstream text;
        // setw pads a cell to at least its width but never cuts it, so a longer cell pushes the
        // later columns to the right.
        text << std::left << std::setw(widths_[0]) << cells.front();
        for (std::size_t i = 1; i < cells.size(); ++i) text << ' ' << std::setw(widths_[i]) << cells[i];
        std::string s = text.str();
        // This strips the padding after the last cell, so no line ends in spaces.
        s.erase(s.find_last_not_of(' ') + 1);
        return s + '\n';
    }

    std::vector<int> widths_;
};

// JSON and JSON lines hold the same objects; they differ in what goes around them.
class ObjectWriter : public ReportWriter {
public:
    // The names are used by position: index 0 is time, 1 is outcome and 2 is angle.
    explicit ObjectWriter(Cells columns) : columns_(std::move(columns)) {}

    void row(const DirectionRow &r) override {
        Json o;
        o[columns_[0]] = r.time_s;
        o[columns_[1]] = outcome_word(r.outcome);
        o[columns_[2]] = optional_json(r.angle);
        // The live columns start at index 3, right after the three direction columns.
        add_live(o, 3, r.live);
        if (r.talkers) o[kTalkersColumn] = talkers_json(*r.talkers);
        if (r.framing) add_framing(o, *r.framing);
        object(o);
    }
    void row(const DelayRow &r) override {
        Json o;
        o[columns_[0]] = r.time_s;
        // Delay p is written under column p + 1, and the live columns follow the last delay.
        for (std::size_t p = 0; p < r.delays.size(); ++p) o[columns_[p + 1]] = optional_json(r.delays[p]);
        add_live(o, r.delays.size() + 1, r.live);
        object(o);
    }

protected:
    virtual void object(const Json &o) = 0;

private:
    void add_live(Json &o, std::size_t column, const std::optional<LiveStamp> &live) const {
        if (!live) return;
        o[columns_[column]] = live->capture_time;
        if (live->overruns) o[columns_[column + 1]] = *live->overruns;
    }
    // The keys come from framing_columns rather than by position in columns_, so they are right
    // wherever the framing columns sit.
    static void add_framing(Json &o, const ssl_stream::Framing &f) {
        const auto names = framing_columns();
        const int values[] = {f.crop.x, f.crop.y, f.crop.width, f.crop.height};
        for (std::size_t i = 0; i < std::size(values); ++i) o[names[i]] = values[i];
        o[names[4]] = ssl_stream::shot_word(f.shot);
        o[names[5]] = f.ids;
    }

    Cells columns_;
};

// An array laid out as a whole one would be, written element by element.
class JsonWriter : public ObjectWriter {
public:
    // The opening bracket is written as soon as the writer is built.
    JsonWriter(std::FILE *out, Cells columns) : ObjectWriter(std::move(columns)), out_(out) { put(out_, "["); }

    // With no rows the output is "[]"; otherwise the closing bracket goes on its own line.
    void finish() override { put(out_, empty_ ? "]\n" : "\n]\n"); }

private:
    // Every object after the first is preceded by a comma. Each of its lines is indented by 2 so
    // it nests inside the array. The last newline is dropped so the next comma or the closing
    // bracket follows the object's final brace.
    void object(const Json &o) override {
        std::string text = empty_ ? "\n" : ",\n";
        empty_ = false;
        std::istringstream lines(o.dump(kIndent));
        for (std::string line; std::getline(lines, line);)
            text += std::string(kIndent, ' ') + line + '\n';
        text.pop_back();
        put(out_, text);
    }

    static constexpr int kIndent = 2;
    std::FILE *out_;
    bool empty_ = true;
};

class ObjectLineWriter : public ObjectWriter {
public:
    ObjectLineWriter(Cells columns, std::function<void(const std::string &)> line)
        : ObjectWriter(std::move(columns)), line_(std::move(line)) {}
    void finish() override {}

private:
    // dump without an indent gives the whole object on one line.
    void object(const Json &o) override { line_(o.dump()); }

    std::function<void(const std::string &)> line_;
};

class TeeWriter : public ReportWriter {
public:
    TeeWriter(std::unique_ptr<ReportWriter> first, std::unique_ptr<ReportWriter> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    void row(const DirectionRow &r) override {
        // If the first writer throws, the second never sees the row.
        first_->row(r);
        second_->row(r);
    }
    void row(const DelayRow &r) override {
        first_->row(r);
        second_->row(r);
    }
    void finish() override {
        first_->finish();
        second_->finish();
    }

private:
    std::unique_ptr<ReportWriter> first_;
    std::unique_ptr<ReportWriter> second_;
};

} // namespace

std::unique_ptr<ReportWriter> make_object_line_writer(std::vector<std::string> columns,
                                                      std::function<void(const std::string &)> line) {
    return std::make_unique<ObjectLineWriter>(std::move(columns), std::move(line));
}

std::unique_ptr<ReportWriter> make_tee_writer(std::unique_ptr<ReportWriter> first,
                                              std::unique_ptr<ReportWriter> second) {
    return std::make_unique<TeeWriter>(std::move(first), std::move(second));
}

std::unique_ptr<ReportWriter> make_report_writer(const std::string &format, std::FILE *out,
                                                 std::vector<std::string> columns) {
    // Any other format word reaches the table writer; the parser accepts only table, csv, json and
    // jsonl.
    if (format == "csv") return std::make_unique<CsvWriter>(out, columns);
    if (format == "json") return std::make_unique<JsonWriter>(out, std::move(columns));
    if (format == "jsonl")
        return make_object_line_writer(std::move(columns), [out](const std::string &line) { put(out, line + '\n'); });
    return std::make_unique<TableWriter>(out, columns);
}

} // namespace tools
