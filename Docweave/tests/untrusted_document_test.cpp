// Templates from outside that try to make the office reach out: pictures linked to local files and
// to an address, fields that include files, HTML chunks, VML pictures, attached templates. Each is
// filled (its ordinary placeholder too) and converted by the real office, and then nothing may
// have reached the test's own HTTP listener on 127.0.0.1, the PDF (pdftotext, pdfimages -list)
// holds none of the secrets the test made, and the placeholder's value is shown.
//
// The defence has layers: the cleaned copy (office_copy.h, Document::clean_pdf_copy), the office's
// profile (office_setup.h), the office's network confinement (confinement.h) and its file rules
// (file_rules.h); the package check refuses
// a hybrid Word/OpenDocument file. Each layer is tested alone, the others switched off
// (LEAFPRESS_OFFICE_WITHOUT, clean_pdf_copy), so a test fails when its layer goes; a control
// shows the probes do leak with every layer off, so the tests can see a leak at all.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <leafpress/leafpress.h>

#include "Docweave/docweave.h"
#include "Docweave/office_copy.h"
#include "Docweave/package/package.h"
#include "Docweave/tests/docx_fixture.h"
#include "service_client.h"
#include "service_folder.h"

namespace docweave::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kSecretText = "SECRET-7781";
constexpr const char* kSvgText = "SVGSECRET";
constexpr const char* kChunkText = "CHUNKSECRET";
constexpr const char* kBuyer = "王小明";

// Sets an environment variable for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// An HTTP listener on 127.0.0.1 that counts the connections it gets and answers each with the
// secret picture, or, made with nullopt, accepts them and never says a word (an office fetching
// from it waits); stopped (and joined) when it goes. Loopback only.
class Listener {
  public:
    explicit Listener(std::optional<std::string> picture) : picture_(std::move(picture)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Listener() {
        stop_ = true;
        thread_.join();
        for (const int held : held_) {
            ::close(held);
        }
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    int connections() const { return connections_; }

  private:
    void serve() {
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            ++connections_;
            if (!picture_) {
                held_.push_back(client);
                continue;
            }
            char request[4096];
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 1000) > 0) {
                [[maybe_unused]] const ssize_t ignored = ::read(client, request, sizeof request);
            }
            const std::string reply =
                "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                std::to_string(picture_->size()) + "\r\n\r\n" + *picture_;
            [[maybe_unused]] const ssize_t sent =
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::optional<std::string> picture_;
    std::vector<int> held_;  // connections never answered
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Width x height of every picture pdfimages -list finds in `pdf` (masks not counted).
std::vector<std::pair<int, int>> pictures_in(const fs::path& pdf) {
    std::istringstream listing(kestrune::testing::output_of({"pdfimages", "-list", pdf.string()}));
    std::vector<std::pair<int, int>> sizes;
    std::string line;
    std::getline(listing, line);  // header
    std::getline(listing, line);  // rule
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0;
        std::string type;
        // A picture with transparency has a second row, its "smask".
        if ((fields >> page >> number >> type >> width >> height) && type == "image") {
            sizes.emplace_back(width, height);
        }
    }
    return sizes;
}

std::string paragraph(const std::string& inner) {
    return "<w:p><w:r><w:t>買受人：【買受人】</w:t></w:r></w:p><w:p>" + inner + "</w:p>";
}

// A DrawingML picture whose blip takes its bytes from the relationship `attribute`="rIdX".
std::string blip_picture(const std::string& attribute) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"714375\"/>"
           "<wp:docPr id=\"7\" name=\"p\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"7\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip " +
           attribute +
           "/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
           "y=\"0\"/><a:ext cx=\"952500\" cy=\"714375\"/></a:xfrm><a:prstGeom prst=\"rect\"/>"
           "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

std::string document_with(const std::string& body, const std::string& section = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
           "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>" +
           body + "<w:sectPr>" + section + "</w:sectPr></w:body></w:document>";
}

std::string relationships(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           items + "</Relationships>";
}

std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                         bool external) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + type + "\" Target=\"" + target +
           "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string content_types(const std::string& extra) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
           extra + "</Types>";
}

// One hostile template: its body (beside the placeholder's paragraph), the main part's
// relationships, and further parts.
struct Probe {
    std::string name;
    std::string body;
    std::string main_relationships;
    std::map<std::string, std::string> parts = {};
    std::string section = {};  // inside w:sectPr
    bool fetches_from_listener = false;
};

// The secrets a probe may try to reach, made by the test.
struct Secrets {
    explicit Secrets(const ScratchFolder& folder)
        : picture(folder / "secret.png"), text(folder / "secret.txt"), svg(folder / "secret.svg") {
        fs::copy_file(data_file("pic-400x300.png"), picture);
        std::ofstream(text) << kSecretText << " 統一編號 24681357\n";
        std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" "
                              "height=\"80\"><text x=\"10\" y=\"40\">"
                           << kSvgText << "</text></svg>";
    }
    fs::path picture;
    fs::path text;
    fs::path svg;
};

std::vector<Probe> probes(const Secrets& secrets, const Listener& listener) {
    const std::string file_url = "file://" + secrets.picture.string();
    const std::string header_part =
        "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:p>" +
        blip_picture("r:link=\"rId1\"") + "</w:p></w:hdr>";
    const std::string chunk = "<html><body><p>" + std::string(kChunkText) + "</p><img src=\"" +
                              listener.url("chunk.png") + "\"><img src=\"" + file_url +
                              "\"></body></html>";
    return {
        {"a picture linked to a file URL", blip_picture("r:link=\"rId5\""),
         relationship("rId5", "image", file_url, true)},
        {"a picture linked to a plain path", blip_picture("r:link=\"rId5\""),
         relationship("rId5", "image", secrets.picture.string(), true)},
        {"a picture linked to an SVG", blip_picture("r:link=\"rId5\""),
         relationship("rId5", "image", "file://" + secrets.svg.string(), true)},
        {"a picture linked to an address",
         blip_picture("r:link=\"rId5\""),
         relationship("rId5", "image", listener.url("body.png"), true),
         {},
         {},
         true},
        {"a picture linked to an address in a header",
         "",
         relationship("rId6", "header", "header1.xml", false),
         {{"word/header1.xml", header_part},
          {"word/_rels/header1.xml.rels",
           relationships(relationship("rId1", "image", listener.url("header.png"), true))}},
         "<w:headerReference w:type=\"default\" r:id=\"rId6\"/>",
         true},
        {"an HTML altChunk with pictures from an address and a file",
         "<w:altChunk r:id=\"rId7\"/>",
         relationship("rId7", "aFChunk", "chunk.htm", false),
         {{"word/chunk.htm", chunk}},
         {},
         true},
        {"an INCLUDETEXT field",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
         "INCLUDETEXT \"" +
             secrets.text.string() +
             "\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
             "<w:r><w:t>cached text</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
         ""},
        {"an INCLUDEPICTURE simple field from an address",
         "<w:fldSimple w:instr=\" INCLUDEPICTURE &quot;" + listener.url("field.png") +
             "&quot; \\d \"><w:r><w:t>cached picture</w:t></w:r></w:fldSimple>",
         "",
         {},
         {},
         true},
        {"a VML picture linked to a file",
         "<w:r><w:pict><v:shape style=\"width:100pt;height:75pt\"><v:imagedata r:id=\"rId8\"/>"
         "</v:shape></w:pict></w:r>",
         relationship("rId8", "image", file_url, true)},
        {"an attached template at an address",
         "",
         relationship("rId9", "settings", "settings.xml", false),
         {{"word/settings.xml",
           "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<w:attachedTemplate r:id=\"rId1\"/></w:settings>"},
          {"word/_rels/settings.xml.rels",
           relationships(relationship("rId1", "attachedTemplate", listener.url("t.dotm"), true))}},
         {},
         true},
    };
}

void write_probe(const fs::path& file, const Probe& probe) {
    const std::string document = document_with(paragraph(probe.body), probe.section);
    std::map<std::string, std::string> parts = probe.parts;
    parts["word/_rels/document.xml.rels"] = relationships(probe.main_relationships);
    std::string overrides;
    if (parts.contains("word/header1.xml")) {
        overrides +=
            "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    }
    if (parts.contains("word/settings.xml")) {
        overrides +=
            "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
    }
    if (parts.contains("word/chunk.htm")) {
        overrides += "<Override PartName=\"/word/chunk.htm\" ContentType=\"text/html\"/>";
    }
    parts["[Content_Types].xml"] = content_types(overrides);
    write_docx(file, document, parts);
}

// What one conversion of a probe showed.
struct Outcome {
    std::string text;
    std::vector<std::pair<int, int>> pictures;
    std::string messages;
};

// Fills and converts each probe with one Document (one warm office for all).
class ProbeRun {
  public:
    explicit ProbeRun(bool clean) : document_(messages_) { document_.clean_pdf_copy = clean; }

    Outcome convert(const ScratchFolder& folder, const Probe& probe, int index) {
        const std::string name = "probe" + std::to_string(index);
        write_probe(folder / (name + "-template.docx"), probe);
        document_.set_word_version_path("t", (folder / (name + "-template.docx")).string());
        document_.run_version("t", folder.path().string() + "/");
        document_.delete_();
        document_.set("【買受人】", kBuyer);
        document_.execute_set();
        messages_.str("");
        document_.output(name, true);
        const fs::path pdf = folder / (name + ".pdf");
        return {kestrune::testing::pdf_text(pdf), pictures_in(pdf), messages_.str()};
    }

  private:
    std::ostringstream messages_;
    Docweave::Document document_;
};

bool shows_a_secret(const Outcome& outcome) {
    for (const char* secret : {kSecretText, kSvgText, kChunkText}) {
        if (outcome.text.find(secret) != std::string::npos) {
            return true;
        }
    }
    // No probe embeds a picture of its own: any picture in the PDF came from outside (the office
    // scales what it fetched, so its size tells nothing).
    return !outcome.pictures.empty();
}

// Converts every probe (or those `only` picks) and expects none to leak or reach the listener.
void expect_no_probe_reaches_out(bool clean, const std::function<bool(const Probe&)>& only = {}) {
    ScratchFolder folder;
    const Secrets secrets(folder);
    const Listener listener(read_all(secrets.picture));
    ProbeRun run(clean);
    int index = 0;
    for (const Probe& probe : probes(secrets, listener)) {
        ++index;
        if (only && !only(probe)) {
            continue;
        }
        SCOPED_TRACE(probe.name);
        const int before = listener.connections();
        const Outcome outcome = run.convert(folder, probe, index);
        EXPECT_EQ(listener.connections(), before) << "the office called the listener";
        EXPECT_FALSE(shows_a_secret(outcome)) << outcome.text;
        EXPECT_THAT(outcome.text, HasSubstr(std::string("買受人：") + kBuyer));
        if (clean) {
            EXPECT_THAT(outcome.messages, HasSubstr("PDF: left out of the office's copy: "));
        }
    }
}

bool from_listener(const Probe& probe) {
    return probe.fetches_from_listener;
}

TEST(UntrustedTemplate, NoProbeReachesOutThroughTheService) {
    expect_no_probe_reaches_out(true);
}

TEST(UntrustedTemplate, NoProbeReachesOutWithAnOfficeOfItsOwn) {
    const ScopedVariable own("LEAFPRESS_SERVICE", "off");
    expect_no_probe_reaches_out(true);
}

// The cleaned copy alone: an office with its profile's guards and its confinement off.
TEST(UntrustedTemplate, TheCleanedCopyAloneStopsEveryProbe) {
    const ScopedVariable own("LEAFPRESS_SERVICE", "off");
    const ScopedVariable bare("LEAFPRESS_OFFICE_WITHOUT", "confinement,profile-guards");
    expect_no_probe_reaches_out(true);
}

// The office's profile alone: no cleaning, no confinement.
TEST(UntrustedTemplate, TheOfficeProfileAloneStopsEveryProbe) {
    const ScopedVariable own("LEAFPRESS_SERVICE", "off");
    const ScopedVariable bare("LEAFPRESS_OFFICE_WITHOUT", "confinement");
    expect_no_probe_reaches_out(false);
}

// The network layers alone keep the office off the network (files are the other layers' job).
TEST(UntrustedTemplate, TheNetworkLayersAloneKeepEveryProbeOffTheNetwork) {
    const ScopedVariable own("LEAFPRESS_SERVICE", "off");
    const ScopedVariable bare("LEAFPRESS_OFFICE_WITHOUT", "profile-guards,landlock");
    ScratchFolder folder;
    const Secrets secrets(folder);
    const Listener listener(read_all(secrets.picture));
    ProbeRun run(false);
    int index = 0;
    for (const Probe& probe : probes(secrets, listener)) {
        ++index;
        if (!from_listener(probe)) {
            continue;
        }
        SCOPED_TRACE(probe.name);
        const Outcome outcome = run.convert(folder, probe, index);
        EXPECT_EQ(listener.connections(), 0);
        EXPECT_THAT(outcome.text, HasSubstr(std::string("買受人：") + kBuyer));
    }
}

// The file rules alone (no cleaning, no profile guards, the office on the network): pictures
// linked to files outside what the office may read stay out of the PDF, while the placeholder's
// value and a picture the template embeds still show. The same template with the file rules off
// too shows the linked pictures, so the test sees the rules at work.
TEST(UntrustedTemplate, TheFileRulesAloneKeepLinkedFilesOutButEmbeddedPicturesIn) {
    ScratchFolder folder;
    const Secrets secrets(folder);
    const std::string body = blip_picture("r:embed=\"rId4\"") + blip_picture("r:link=\"rId5\"") +
                             blip_picture("r:link=\"rId6\"") + blip_picture("r:link=\"rId7\"");
    const Probe linked_files{
        "pictures linked to files beside an embedded one",
        body,
        relationship("rId4", "image", "media/embedded.png", false) +
            relationship("rId5", "image", "file://" + secrets.picture.string(), true) +
            relationship("rId6", "image", secrets.picture.string(), true) +
            relationship("rId7", "image", "file://" + secrets.svg.string(), true),
        {{"word/media/embedded.png", read_all(data_file("pic-2x1.png"))}}};

    const struct {
        const char* layers_off;
        std::size_t pictures;  // the embedded one, and the PNG twice when the office reads it
        bool shows_svg;
    } cases[] = {
        {"network,profile-guards", 1, false},
        {"network,profile-guards,landlock", 3, true},
    };
    int index = 0;
    for (const auto& layers : cases) {
        SCOPED_TRACE(layers.layers_off);
        const ScopedVariable own("LEAFPRESS_SERVICE", "off");
        const ScopedVariable bare("LEAFPRESS_OFFICE_WITHOUT", layers.layers_off);
        ProbeRun run(false);
        const Outcome outcome = run.convert(folder, linked_files, ++index);
        EXPECT_THAT(outcome.text, HasSubstr(std::string("買受人：") + kBuyer));
        EXPECT_EQ(outcome.pictures.size(), layers.pictures);
        EXPECT_EQ(outcome.text.find(kSvgText) != std::string::npos, layers.shows_svg)
            << outcome.text;
    }
}

// The control: with every layer off the same probes do leak, so the tests above can see a leak.
TEST(UntrustedTemplate, WithEveryLayerOffTheProbesLeak) {
    const ScopedVariable own("LEAFPRESS_SERVICE", "off");
    const ScopedVariable bare("LEAFPRESS_OFFICE_WITHOUT", "confinement,profile-guards");
    ScratchFolder folder;
    const Secrets secrets(folder);
    const Listener listener(read_all(secrets.picture));
    ProbeRun run(false);
    const std::vector<Probe> all = probes(secrets, listener);
    EXPECT_TRUE(shows_a_secret(run.convert(folder, all[0], 1)));
    run.convert(folder, all[3], 4);
    EXPECT_GT(listener.connections(), 0);
}

TEST(UntrustedTemplate, TheSavedWordFileKeepsWhatTheOfficesCopyLeftOut) {
    ScratchFolder folder;
    const Secrets secrets(folder);
    const Listener listener(read_all(secrets.picture));
    ProbeRun run(true);
    run.convert(folder, probes(secrets, listener)[0], 1);
    const auto parts = read_zip(folder / "probe1.docx");
    EXPECT_THAT(parts.at("word/_rels/document.xml.rels"), HasSubstr("TargetMode=\"External\""));
    EXPECT_THAT(parts.at("word/document.xml"), HasSubstr("r:link=\"rId5\""));
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"probe1-template.docx", "probe1.docx", "probe1.pdf",
                                        "secret.png", "secret.svg", "secret.txt"}));
}

// The cleaning takes nothing from an ordinary document: the receipt program's own template keeps
// its two stamps in the PDF, and nothing is reported left out.
TEST(UntrustedTemplate, TheReceiptsOwnStampsStillRender) {
    ScratchFolder folder;
    const fs::path resources = KESTRUNE_RECEIPT_RESOURCES;
    fs::copy_file(resources / "收據範本.docx", folder / "收據範本.docx");
    std::ostringstream messages;
    Docweave::Document document(messages);
    document.set_word_version_path("收據", (folder / "收據範本.docx").string());
    document.run_version("收據", folder.path().string() + "/");
    document.set("{{買受人}}", kBuyer);
    for (const char* stamp : {"免用統一發票章", "負責人章"}) {
        document.set(std::string("{{") + stamp + "}}", "",
                     {.image_path = (resources / (std::string(stamp) + ".png")).string(),
                      .image_height = 1.0,
                      .image_width = 1.0});
    }
    document.execute_set();
    document.output("收據", true);

    EXPECT_EQ(pictures_in(folder / "收據.pdf").size(), 2u);
    EXPECT_THAT(kestrune::testing::pdf_text(folder / "收據.pdf"), HasSubstr(kBuyer));
    EXPECT_THAT(messages.str(), Not(HasSubstr("PDF: left out")));
}

// A file that is a Word package and an OpenDocument package at once: the office would convert
// the OpenDocument, unfilled. Refused when the template is opened; one whose main part is not
// declared as a Word document is refused by the converter's package check.
TEST(UntrustedTemplate, AHybridWordAndOpenDocumentFileIsRefused) {
    ScratchFolder folder;
    const std::string odf_content =
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:text><text:p>ODF TEXT 【買受人】</text:p></office:text></office:body>"
        "</office:document-content>";
    const std::string manifest =
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // The Word type only in a Default no part uses.
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"wordxml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const struct {
        const char* name;
        std::map<std::string, std::string> parts;
        const char* refusal;
    } cases[] = {
        {"with OpenDocument entries",
         {{"mimetype", "application/vnd.oasis.opendocument.text"},
          {"META-INF/manifest.xml", manifest},
          {"content.xml", odf_content}},
         "not only a Word document"},
        {"without OpenDocument entries", {{"content.xml", odf_content}}, "not a Word document"},
    };
    for (const auto& hybrid : cases) {
        SCOPED_TRACE(hybrid.name);
        std::map<std::string, std::string> parts = hybrid.parts;
        parts["[Content_Types].xml"] = types;
        write_docx(folder / "hybrid.docx", document_with(paragraph("")), parts);
        try {
            Docweave::Document document;
            document.set_word_version_path("t", (folder / "hybrid.docx").string());
            document.run_version("t", folder.path().string() + "/");
            document.set("【買受人】", kBuyer);
            document.execute_set();
            document.output("hybrid", true);
            ADD_FAILURE() << "a hybrid package was converted";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(hybrid.refusal));
        }
        EXPECT_FALSE(fs::exists(folder / "hybrid.pdf"));
    }
}

// A document that stalls its office (pictures linked to an address that accepts and never
// answers, with the layers that stop the fetch switched off) holds one of the service's two
// offices, once, until a time-out: the other office converts an ordinary document meanwhile, and
// the stalled one fails with a time-out, never given to another office or to an office of the
// caller's own. With the service's time-out the caller's, and with a service another caller
// started with a longer one.
TEST(StalledDocument, HoldsOneOfficeOnceAndFailsWithATimeOut) {
    using namespace std::chrono_literals;
    ScratchFolder folder;
    const Listener silent(std::nullopt);
    const fs::path stalled = folder / "stalled.docx";
    const fs::path ordinary = folder / "ordinary.docx";
    write_probe(stalled,
                {"stalling", blip_picture("r:link=\"rId5\"") + blip_picture("r:link=\"rId6\""),
                 relationship("rId5", "image", silent.url("a.png"), true) +
                     relationship("rId6", "image", silent.url("b.png"), true)});
    write_probe(ordinary, {"ordinary", "", ""});
    const ScopedVariable bare("LEAFPRESS_OFFICE_WITHOUT", "network,profile-guards");

    const struct {
        const char* name;
        std::chrono::milliseconds service;  // the time-out of the service's offices
        std::chrono::milliseconds caller;   // the time-out of the caller of the stalled document
    } cases[] = {
        {"the service's own time-out", 3s, 3s},
        {"a caller's time-out shorter than the service's", 120s, 1s},
    };
    for (const auto& timeouts : cases) {
        SCOPED_TRACE(timeouts.name);
        const ScratchFolder runtime;
        const ScopedVariable own_service("XDG_RUNTIME_DIR", runtime.path().c_str());
        leafpress::Options starter;  // the first caller sets the service's time-out
        starter.conversion_timeout = timeouts.service;
        leafpress::Leafpress(starter).convert(ordinary, folder / "first.pdf");

        std::atomic<int> takers = 0;
        std::atomic<pid_t> stalled_office = -1;
        std::atomic<bool> finished = false;
        std::string failure;
        std::thread stalling([&] {
            leafpress::Options options;
            options.conversion_timeout = timeouts.caller;
            options.on_request_sent = [&](pid_t office) {
                stalled_office = office;
                ++takers;
            };
            try {
                leafpress::Leafpress(options).convert(stalled, folder / "stalled.pdf");
            } catch (const leafpress::ConversionError& error) {
                failure = error.what();
            }
            finished = true;
        });
        for (const auto give_up = std::chrono::steady_clock::now() + 60s;
             takers == 0 && !finished && std::chrono::steady_clock::now() < give_up;) {
            std::this_thread::sleep_for(20ms);
        }

        pid_t other_office = -1;
        leafpress::Options meanwhile;
        meanwhile.on_request_sent = [&other_office](pid_t office) { other_office = office; };
        leafpress::Leafpress converter(meanwhile);
        converter.convert(ordinary, folder / "meanwhile.pdf");
        EXPECT_FALSE(finished) << "the stalled document was over before the other one: " << failure;
        EXPECT_EQ(converter.office_pid(), -1) << "not converted by the service";
        EXPECT_NE(other_office, stalled_office.load());
        EXPECT_THAT(kestrune::testing::pdf_text(folder / "meanwhile.pdf"), HasSubstr("買受人："));

        stalling.join();
        EXPECT_EQ(takers, 1) << "the stalled document was given to another office";
        EXPECT_THAT(failure, HasSubstr("did not answer within"));
        EXPECT_FALSE(fs::exists(folder / "stalled.pdf"));
        EXPECT_TRUE(leafpress::stop_service(leafpress::ServiceFolder::open(), 180s));
    }
}

// docweave fill refuses a template or queue that is not a regular file as such, at once (a FIFO
// never blocks it), and a queue too large to be one before reading it.
TEST(UntrustedTemplate, TheToolTakesOnlyRegularFilesAndNoHugeQueue) {
    ScratchFolder folder;
    const fs::path good_template = folder / "t.docx";
    write_docx(good_template, document_with(paragraph("")));
    kestrune::testing::write_file(folder / "queue.json", R"([{"old": "【買受人】", "new": "x"}])");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    {
        std::ofstream huge(folder / "huge.json");
        huge << "[";
    }
    fs::resize_file(folder / "huge.json", (std::uintmax_t{64} << 20) + 1);
    const std::string queue = (folder / "queue.json").string();
    const struct {
        const char* name;
        std::string template_file;
        std::string queue_file;
        const char* message;
    } cases[] = {
        {"a FIFO as queue", good_template.string(), (folder / "fifo").string(),
         "it is a FIFO, not a regular file"},
        {"/dev/zero as queue", good_template.string(), "/dev/zero",
         "it is a character device, not a regular file"},
        {"a folder as queue", good_template.string(), (folder / "folder").string(),
         "it is a folder, not a regular file"},
        {"a queue above 64 MiB", good_template.string(), (folder / "huge.json").string(),
         "more than the 67108864 a queue may have"},
        {"a FIFO as template", (folder / "fifo").string(), queue,
         "it is a FIFO, not a regular file"},
        {"/dev/zero as template", "/dev/zero", queue,
         "it is a character device, not a regular file"},
        {"a folder as template", (folder / "folder").string(), queue,
         "it is a folder, not a regular file"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        const auto run = kestrune::testing::run_program(
            {std::string(KESTRUNE_BIN_DIR) + "/docweave", "fill", bad.template_file, "--queue",
             bad.queue_file, "--out", (folder / "out.docx").string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(bad.message));
        EXPECT_FALSE(fs::exists(folder / "out.docx"));
    }
}

}  // namespace
}  // namespace docweave::testing
