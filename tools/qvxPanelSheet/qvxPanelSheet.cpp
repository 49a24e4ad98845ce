// Tiles panel screenshots into one contact sheet: the PNG files of a folder
// (or the files given) in name order, each scaled by the factor given, in
// columns on the skin's dark ground with a gap between them.
//
//   qvxPanelSheet [--columns N] [--scale F] OUT.png FOLDER|FILE...
//
// Needs no display: it reads and writes images only.
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kGap = 8;
const unsigned char kGround[3] = {20, 21, 24};

int usage()
{
    std::fprintf(stderr, "usage: qvxPanelSheet [--columns N] [--scale F] OUT.png FOLDER|FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    wxImage::AddHandler(new wxPNGHandler);
    int columns = 2;
    double scale = 0.75;
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--columns" && k + 1 < argc)
            columns = std::atoi(argv[++k]);
        else if (a == "--scale" && k + 1 < argc)
            scale = std::atof(argv[++k]);
        else
            args.push_back(a);
    }
    if (args.size() < 2 || columns < 1 || columns > 16 || !(scale > 0.05 && scale <= 4.0))
        return usage();

    wxArrayString files;
    for (size_t k = 1; k < args.size(); ++k) {
        const wxString path = wxString::FromUTF8(args[k]);
        if (wxDirExists(path))
            wxDir::GetAllFiles(path, &files, "*.png", wxDIR_FILES);
        else
            files.Add(path);
    }
    files.Sort();
    std::vector<wxImage> tiles;
    for (const wxString& f : files) {
        wxImage image(f, wxBITMAP_TYPE_PNG);
        if (!image.IsOk()) {
            std::fprintf(stderr, "qvxPanelSheet: cannot read %s\n", static_cast<const char*>(f.utf8_str()));
            return 1;
        }
        image.Rescale(std::max(1, int(image.GetWidth() * scale + 0.5)), std::max(1, int(image.GetHeight() * scale + 0.5)),
                      wxIMAGE_QUALITY_HIGH);
        tiles.push_back(image);
    }
    if (tiles.empty()) {
        std::fprintf(stderr, "qvxPanelSheet: no pictures\n");
        return 1;
    }

    // Each column as wide as its widest tile; tiles fill the columns row by row.
    const int count = int(tiles.size());
    std::vector<int> widths(size_t(columns), 0);
    std::vector<int> rowHeights(size_t((count + columns - 1) / columns), 0);
    for (int k = 0; k < count; ++k) {
        widths[size_t(k % columns)] = std::max(widths[size_t(k % columns)], tiles[size_t(k)].GetWidth());
        rowHeights[size_t(k / columns)] = std::max(rowHeights[size_t(k / columns)], tiles[size_t(k)].GetHeight());
    }
    int width = kGap, height = kGap;
    for (int w : widths)
        width += w + kGap;
    for (int h : rowHeights)
        height += h + kGap;
    wxImage sheet(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sheet.SetRGB(x, y, kGround[0], kGround[1], kGround[2]);
    int y = kGap;
    for (size_t row = 0; row < rowHeights.size(); ++row) {
        int x = kGap;
        for (int c = 0; c < columns; ++c) {
            const size_t k = row * size_t(columns) + size_t(c);
            if (k < tiles.size())
                sheet.Paste(tiles[k], x, y);
            x += widths[size_t(c)] + kGap;
        }
        y += rowHeights[row] + kGap;
    }
    sheet.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 9);
    if (!sheet.SaveFile(wxString::FromUTF8(args[0]), wxBITMAP_TYPE_PNG)) {
        std::fprintf(stderr, "qvxPanelSheet: cannot write %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}
