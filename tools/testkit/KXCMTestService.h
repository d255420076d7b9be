#pragma once
// KXCMTestService: a repository service on the loopback for the tests of the
// content repository, the embedded HTTP server answering what the local
// cache asks: "/ConfGet", "/ConfSet", "/ConfHash", "/Download/", "/Hash/",
// "/Upload/", the thumbnails and derived data under "/Rendering/"
// ("/Rendering/Thumbnail/B/KIND/HASH", "/Rendering/Build/KIND/ITERATION"),
// content packages ("/Provision/NAME.KXP") and a content-delivery storage
// ("/cdn/HASH").
//
// Its state is a folder laid out like the cache's: objects uncompressed
// under "Iterations" and "IterationGraphs", each workspace's configuration
// and packets files under "Workspaces" in the cache's file forms, and
// "Thumbnails/KIND/HASH.png", "Build/KIND/ITERATION" and
// "Provision/NAME.KXP". A document's packet is the packet of the packets
// file that lists it, else the document alone; its packet hash is the cache's.
//
// It checks what clients send: magics and versions, the upload's cache key,
// and that an uploaded iteration content hashes to its name; anything else
// is answered 400. It counts requests, keeps their lines and bodies, and
// injects faults on demand: an answer cut after N bytes, a wrong byte, a
// status, a delay, or no service at all (the port refuses connections).

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KXCMFormats.h"
#include "KXFilePath.h"
#include "KXHttpServer.h"
#include "KXObject.h"
#include "KXStreamBufferMemory.h"

class KXCMTestService : public KXObject {
 public:
  enum class Fault { Cut, WrongByte, Status, Delay, ServerError };

  /// A service over the folder (created when missing).
  explicit KXCMTestService(std::string const& folder);
  ~KXCMTestService() override;
  KXCMTestService(KXCMTestService const&) = delete;
  KXCMTestService& operator=(KXCMTestService const&) = delete;

  /// Serves on port (0: any free one) on its own thread: 0, or 1 when it
  /// does not listen within five seconds.
  int Start(int port = 0);
  /// Stops serving and waits for the server.
  void Stop();
  int Port() const { return _port; }
  /// "http://127.0.0.1:PORT".
  KXString URL() const;
  std::string Folder() const { return _folder; }

  /// Requests whose path begins with prefix get the fault, times times
  /// (-1: always): Cut sends value bytes of the answer, WrongByte changes
  /// the byte at value, Status answers value with no body, Delay waits value
  /// milliseconds first, ServerError answers the server's error answer (500
  /// with an error list, "Service.Failed").
  void AddFault(std::string const& prefix, Fault fault, int value, int times = 1);
  /// Answers requests of exactly that path with status 200 and the body
  /// instead of the folder's answer (until ClearFaults).
  void SetAnswer(std::string const& path, std::string const& body);
  void ClearFaults();
  /// With refuse, the port stops listening (connections are refused) until
  /// called again without.
  void Refuse(bool refuse);

  /// Requests whose "METHOD path" line begins with the text.
  int Count(std::string const& line) const;
  /// Requests answered 400.
  int Rejected() const;
  /// The "METHOD path" lines so far.
  std::vector<std::string> Lines() const;
  /// The body of the last request whose line begins with the text.
  std::string LastBody(std::string const& line) const;
  void ResetCounts();

  // The folder's content.

  /// Stores bytes as an iteration content: its content hash.
  KXCryptoSHA256 PutContent(std::string const& bytes);
  /// Stores an object as it is.
  void PutObject(std::string const& folder, std::string const& name, std::string const& bytes);
  bool HasObject(std::string const& folder, std::string const& name) const;
  std::string GetObject(std::string const& folder, std::string const& name) const;
  void SetConfiguration(KXString const& workspace, KXCMFormats::Configuration const& configuration);
  KXCMFormats::Configuration GetConfiguration(KXString const& workspace) const;
  void SetPackets(KXString const& workspace, KXCMFormats::Packets const& packets);

  /// The handler of every request.
  int Serve(KXHttpServer::Request& request);

 private:
  struct Rule {
    std::string prefix;
    Fault fault;
    int value;
    int times;
  };
  /// The answer of a request: status and body.
  int _Answer(KXHttpServer::Request& request, std::string const& path, KXStreamBufferMemory& body);
  int _ConfGet(KXStreamBufferMemory& input, KXStreamBufferMemory& body);
  int _ConfSet(KXStreamBufferMemory& input);
  int _ConfHash(KXStreamBufferMemory& input, KXStreamBufferMemory& body);
  int _Download(std::string const& folder, std::string const& name, KXStreamBufferMemory& body);
  int _Hash(std::string const& folder, std::string const& name, KXStreamBufferMemory& body);
  int _Upload(std::string const& rest, KXStreamBufferMemory& input);
  int _File(std::string const& relative, KXStreamBufferMemory& body);
  /// The documents a "/ConfGet" of document answers, sorted, with the workspace's configuration.
  void _PacketOf(KXString const& workspace, KXCMDocument const& document, KXTList<KXCMDocument>& members,
                 KXCMFormats::Configuration& configuration) const;
  std::string _Path(std::string const& relative) const { return _folder + "/" + relative; }
  void _Run(int port);

  std::string _folder;
  int _port = 0;
  KXHttpServer* _server = nullptr;
  std::thread _thread;
  mutable std::mutex _mutex;
  std::vector<Rule> _rules;
  std::map<std::string, std::string> _answers;
  std::vector<std::string> _lines;
  std::vector<std::string> _bodies;
  int _rejected = 0;
  /// Compressed forms already made, by path, with the file's size and time.
  struct Compressed {
    std::string path;
    int64_t size = 0;
    int64_t time = 0;
    std::string bytes;
  };
  std::vector<Compressed> _compressed;
};
