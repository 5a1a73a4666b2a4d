// What the verbs of orvtool share: argument handling, real files (paths given
// on the command line are real UTF-8 paths, not data paths), pictures to and
// from PNG (the frame on screen too), and the program folder a verb works on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "packImage.h"

using ToolArgs = std::vector<std::string>;

// Messages go to standard error as "orvtool: ..."; it answers the exit code 1.
int ToolFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for bad arguments; answers the exit code 2.
int ToolUsage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Removes "--NAME VALUE" from args; false when absent. A missing value fails.
bool ToolTakeOption(ToolArgs& args, const char* name, std::string& value, bool& bad);
// Removes a "--NAME" switch from args; true when it was there.
bool ToolTakeSwitch(ToolArgs& args, const char* name);
// Applies "--key K" when given; false (after a message) for a key that is no key.
bool ToolTakeKey(ToolArgs& args);
bool ToolParseNumber(const std::string& text, uint32_t max, uint32_t& value);

bool ToolReadFile(const std::string& path, std::vector<uint8_t>& out);
bool ToolWriteFile(const std::string& path, const void* data, size_t size);

// Makes the folder the program folder and gives the tagged memory a region,
// as the game's start-up does before it reads packs.
bool ToolOpenProgramFolder(const std::string& dir);

bool ToolIsPng(const std::vector<uint8_t>& bytes);
// RGBA pixels, row after row.
bool ToolReadPng(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba);
bool ToolWritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// The frame on screen, 800 by 600 as the display reads it back, as a PNG.
bool ToolWriteFramePng(const std::string& path);
// A palette picture from RGBA: the exact colours when there are at most 256,
// else a palette from libimagequant; an alpha plane only when some pixel is
// not opaque.
bool ToolPictureFromRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, PackPicture& picture);
std::vector<uint8_t> ToolPictureToRgba(const PackPicture& picture);
// A PNG file's bytes as a pack image block with tiles of 128.
bool ToolEncodePng(const std::vector<uint8_t>& png, std::vector<uint8_t>& block);
