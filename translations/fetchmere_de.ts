<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AccessibleNames</name>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Total size</source>
        <translation>Gesamtgröße</translation>
    </message>
    <message>
        <source>Received size</source>
        <translation>Empfangene Größe</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Verbleibende Zeit</translation>
    </message>
    <message>
        <source>Elapsed time</source>
        <translation>Vergangene Zeit</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Response header</source>
        <translation>Antwort-Header</translation>
    </message>
</context>
<context>
    <name>AnswerDecision</name>
    <message>
        <source>Server did not accept resuming.</source>
        <translation>Der Server unterstützt das Fortsetzen nicht.</translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started.</source>
        <translation>Die Datei auf dem Server hat sich seit dem Start dieses Downloads geändert.</translation>
    </message>
</context>
<context>
    <name>BrowserHandover</name>
    <message>
        <source>The message is longer than %1 bytes.</source>
        <translation>Die Nachricht ist länger als %1 Bytes.</translation>
    </message>
    <message>
        <source>The message is not a JSON object.</source>
        <translation>Die Nachricht ist kein JSON-Objekt.</translation>
    </message>
    <message>
        <source>The message holds the unknown field &quot;%1&quot;.</source>
        <translation>Die Nachricht enthält das unbekannte Feld „%1“.</translation>
    </message>
    <message>
        <source>The field &quot;%1&quot; is not text.</source>
        <translation>Das Feld „%1“ ist kein Text.</translation>
    </message>
    <message>
        <source>The message holds no http or https URL.</source>
        <translation>Die Nachricht enthält keine http- oder https-URL.</translation>
    </message>
    <message>
        <source>The cookies are not one line of text of at most a few kilobytes.</source>
        <translation>Die Cookies sind keine Textzeile von höchstens einigen Kilobyte.</translation>
    </message>
</context>
<context>
    <name>BrowserHost</name>
    <message>
        <source>The message is longer than %1 bytes.</source>
        <translation>Die Nachricht ist länger als %1 Bytes.</translation>
    </message>
    <message>
        <source>Fetchmere could not be started: %1</source>
        <translation>Fetchmere konnte nicht gestartet werden: %1</translation>
    </message>
</context>
<context>
    <name>ChunkedBody</name>
    <message>
        <source>The server sent a chunk size that is not a hexadecimal number.</source>
        <translation>Der Server hat eine Chunk-Größe gesendet, die keine Hexadezimalzahl ist.</translation>
    </message>
    <message>
        <source>The server sent a chunk whose line does not end in CR LF.</source>
        <translation>Der Server hat einen Chunk gesendet, dessen Zeile nicht mit CR LF endet.</translation>
    </message>
    <message>
        <source>The server sent a chunk size too large to be one.</source>
        <translation>Der Server hat eine unmöglich große Chunk-Größe gesendet.</translation>
    </message>
    <message>
        <source>The server sent a chunk size line too long to be one.</source>
        <translation>Der Server hat eine unmöglich lange Zeile für eine Chunk-Größe gesendet.</translation>
    </message>
    <message>
        <source>The server sent more or fewer bytes in a chunk than its size said.</source>
        <translation>Der Server hat in einem Chunk mehr oder weniger Bytes gesendet, als seine Größe angab.</translation>
    </message>
    <message>
        <source>The server sent trailer fields too long to be read.</source>
        <translation>Der Server hat Trailer-Felder gesendet, die zu lang zum Lesen sind.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Downloads one file over HTTP and shows its progress.</source>
        <translation>Lädt eine Datei über HTTP herunter und zeigt den Fortschritt an.</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Zeigt diese Hilfe an.</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>»%1 --help« gibt weitere Informationen.</translation>
    </message>
    <message>
        <source>Only one URL can be given; %1 were.</source>
        <translation>Es kann nur eine URL angegeben werden, angegeben wurden %1.</translation>
    </message>
    <message>
        <source>The digest the file must have, as sha-256=HEX (also sha-512, sha-384, sha-1, md5): a file that does not match fails.</source>
        <translation>Die Prüfsumme, die die Datei haben muss, als sha-256=HEX (auch sha-512, sha-384, sha-1, md5): Eine Datei, die nicht übereinstimmt, gilt als fehlgeschlagen.</translation>
    </message>
    <message>
        <source>--checksum needs the URL of the file it is for.</source>
        <translation>--checksum braucht die URL der Datei, für die die Prüfsumme gilt.</translation>
    </message>
    <message>
        <source>The file to download: put in the URL box, then asked where to save it. A partial file (a path or a file:// URL) is continued from the address it was downloaded from.</source>
        <translation>Die herunterzuladende Datei: Sie wird in das URL-Feld eingetragen, danach wird gefragt, wo sie gespeichert werden soll. Eine unvollständige Datei (ein Pfad oder eine file://-URL) wird von der Adresse fortgesetzt, von der sie heruntergeladen wurde.</translation>
    </message>
    <message>
        <source>Reads at most this many bytes a second, as curl counts them: 500k, 2M, 1.5m (k = 1024); 0 for no limit. For this window, in place of the speed limit set in File &gt; Limit Speed.</source>
        <translation>Liest höchstens so viele Bytes pro Sekunde, gezählt wie bei curl: 500k, 2M, 1.5m (k = 1024); 0 für keine Begrenzung. Gilt für dieses Fenster anstelle der unter Datei &gt; Geschwindigkeit begrenzen eingestellten Grenze.</translation>
    </message>
    <message>
        <source>Takes the link the browser extension hands over on standard input (its URL, referrer, file name and cookies), as fetchmere-browser-host starts the program.</source>
        <translation>Nimmt den Link, den die Browsererweiterung übergibt, von der Standardeingabe (URL, Referrer, Dateiname und Cookies), wie fetchmere-browser-host das Programm startet.</translation>
    </message>
    <message>
        <source>--from-browser takes its URL from standard input, not from the command line.</source>
        <translation>--from-browser nimmt die URL von der Standardeingabe, nicht von der Befehlszeile.</translation>
    </message>
    <message>
        <source>--checksum cannot be given with --from-browser.</source>
        <translation>--checksum kann nicht zusammen mit --from-browser angegeben werden.</translation>
    </message>
    <message>
        <source>Uses at most this many connections for a download, 1 to %1: more than one only where the server allows ranges, and only while they make the download faster. Kept for the next windows, which use %2 until a number is given.</source>
        <translation>Verwendet für einen Download höchstens so viele Verbindungen, 1 bis %1: mehr als eine nur, wo der Server Bereiche erlaubt, und nur solange sie den Download schneller machen. Bleibt für die nächsten Fenster erhalten, die %2 verwenden, bis eine Zahl angegeben wird.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no number of connections: give one from 1 to %2.</source>
        <translation>»%1« ist keine Anzahl von Verbindungen: Geben Sie eine von 1 bis %2 an.</translation>
    </message>
    <message>
        <source>--connections %1 is not kept for the next windows: %2</source>
        <translation>--connections %1 bleibt für die nächsten Fenster nicht erhalten: %2</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Download Completed</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cannot Open File</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened: no program is set up to open it.</source>
        <translation>»%1« kann nicht geöffnet werden: Es ist kein Programm zum Öffnen eingerichtet.</translation>
    </message>
</context>
<context>
    <name>DownloadDigests</name>
    <message>
        <source>The file&apos;s %1 digest is not the one expected.
Expected: %2
Actual: %3</source>
        <translation>Die %1-Prüfsumme der Datei ist nicht die erwartete.
Erwartet: %2
Tatsächlich: %3</translation>
    </message>
    <message>
        <source>The file&apos;s %1 digest is not the one the server gave.
The server: %2
Actual: %3</source>
        <translation>Die %1-Prüfsumme der Datei ist nicht die, die der Server angegeben hat.
Der Server: %2
Tatsächlich: %3</translation>
    </message>
</context>
<context>
    <name>ExistingFile</name>
    <message>
        <source>The file has been replaced by something that is not a regular file (a link, a folder or a device); nothing is written or read through it.</source>
        <translation>Die Datei wurde durch etwas ersetzt, das keine gewöhnliche Datei ist (eine Verknüpfung, einen Ordner oder ein Gerät); darüber wird nichts geschrieben oder gelesen.</translation>
    </message>
</context>
<context>
    <name>ExpectedDigest</name>
    <message>
        <source>The link names the digest algorithm &quot;%1&quot;, which cannot be checked; sha256, sha512, sha384, sha1 and md5 can.</source>
        <translation>Der Link nennt das Prüfsummenverfahren »%1«, das nicht geprüft werden kann; möglich sind sha256, sha512, sha384, sha1 und md5.</translation>
    </message>
    <message>
        <source>--checksum names the digest algorithm &quot;%1&quot;, which cannot be checked; sha256, sha512, sha384, sha1 and md5 can.</source>
        <translation>--checksum nennt das Prüfsummenverfahren »%1«, das nicht geprüft werden kann; möglich sind sha256, sha512, sha384, sha1 und md5.</translation>
    </message>
    <message>
        <source>The link gives a %1 digest that is not %2 hexadecimal digits.</source>
        <translation>Der Link gibt eine %1-Prüfsumme an, die nicht aus %2 Hexadezimalziffern besteht.</translation>
    </message>
    <message>
        <source>--checksum gives a %1 digest that is not %2 hexadecimal digits.</source>
        <translation>--checksum gibt eine %1-Prüfsumme an, die nicht aus %2 Hexadezimalziffern besteht.</translation>
    </message>
    <message>
        <source>The link: %1</source>
        <comment>a digest as the link gives it</comment>
        <translation>Der Link: %1</translation>
    </message>
    <message>
        <source>--checksum: %1</source>
        <comment>a digest as --checksum gives it</comment>
        <translation>--checksum: %1</translation>
    </message>
    <message>
        <source>The server: %1</source>
        <comment>a digest as the server&apos;s answer gives it</comment>
        <translation>Der Server: %1</translation>
    </message>
    <message>
        <source>The link or --checksum: %1</source>
        <comment>a digest given before connecting</comment>
        <translation>Der Link oder --checksum: %1</translation>
    </message>
    <message>
        <source>The %1 digests given for the file disagree.
%2
%3</source>
        <comment>%2, %3: who gave which digest, a line each</comment>
        <translation>Die für die Datei angegebenen %1-Prüfsummen stimmen nicht überein.
%2
%3</translation>
    </message>
    <message>
        <source>The server, after the file: %1</source>
        <comment>a digest as the trailer fields after a chunked body give it</comment>
        <translation>Der Server, nach der Datei: %1</translation>
    </message>
</context>
<context>
    <name>FileHasher</name>
    <message>
        <source>The digest cannot be computed.</source>
        <translation>Die Prüfsumme kann nicht berechnet werden.</translation>
    </message>
    <message>
        <source>The file is shorter than the bytes stored in it.</source>
        <translation>Die Datei ist kürzer als die in ihr gespeicherten Bytes.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Quorvel Software Fetchmere</source>
        <translation>Quorvel Software Fetchmere</translation>
    </message>
    <message>
        <source>Enter the url in which the file is located:</source>
        <translation>Geben Sie die URL ein, unter der die Datei liegt:</translation>
    </message>
    <message>
        <source>&amp;File Download Progress</source>
        <translation>Fortschritt des Down&amp;loads</translation>
    </message>
    <message>
        <source>Total Size:</source>
        <translation>Gesamtgröße:</translation>
    </message>
    <message>
        <source>Recieved Size:</source>
        <translation>Empfangen:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Geschwindigkeit:</translation>
    </message>
    <message>
        <source>Time Remaining:</source>
        <translation>Verbleibende Zeit:</translation>
    </message>
    <message>
        <source>Elapsed Time:</source>
        <translation>Vergangene Zeit:</translation>
    </message>
    <message>
        <source>&amp;Download</source>
        <translation>&amp;Herunterladen</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Show Header</source>
        <translation>&amp;Header anzeigen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>&amp;About Downloader</source>
        <translation>Ü&amp;ber den Downloader</translation>
    </message>
    <message>
        <source>&amp;Quorvel Software Webpage</source>
        <translation>&amp;Webseite von Quorvel Software</translation>
    </message>
    <message>
        <source>Enter the URL of the file to download.</source>
        <translation>Geben Sie die URL der Datei ein, die heruntergeladen werden soll.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; holds blanks or control characters and cannot be requested.</source>
        <translation>Die URL »%1« enthält Leer- oder Steuerzeichen und kann nicht angefordert werden.</translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation>Ungültige URL</translation>
    </message>
    <message>
        <source>Download Paused</source>
        <translation>Download angehalten</translation>
    </message>
    <message>
        <source>Transfer Aborted!</source>
        <translation>Übertragung abgebrochen!</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Download Completed</source>
        <translation>Download abgeschlossen</translation>
    </message>
    <message>
        <source>Server did not accept resuming.</source>
        <translation>Der Server unterstützt das Fortsetzen nicht.</translation>
    </message>
    <message>
        <source>No Resuming Support</source>
        <translation>Fortsetzen nicht möglich</translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be written: %2</source>
        <translation>Die Datei »%1« konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Cannot Save File</source>
        <translation>Datei kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation>Verbindung zu %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>Verbindung fehlgeschlagen</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is gone or cannot be read, so the download cannot continue.</source>
        <translation>Die Datei »%1« ist nicht mehr vorhanden oder kann nicht gelesen werden, daher kann der Download nicht fortgesetzt werden.</translation>
    </message>
    <message>
        <source>Cannot Continue</source>
        <translation>Fortsetzen nicht möglich</translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started, so the part already downloaded cannot be continued. &quot;%1&quot; was left as it is.</source>
        <translation>Die Datei auf dem Server hat sich seit dem Start dieses Downloads geändert, daher kann der bereits heruntergeladene Teil nicht fortgesetzt werden. »%1« wurde unverändert gelassen.</translation>
    </message>
    <message>
        <source>File Changed on Server</source>
        <translation>Datei auf dem Server geändert</translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; was made by another program or window after this download was started. It was left as it is, and nothing was downloaded into it.</source>
        <translation>Eine Datei namens »%1« wurde nach dem Start dieses Downloads von einem anderen Programm oder Fenster angelegt. Sie wurde unverändert gelassen, und nichts wurde in sie heruntergeladen.</translation>
    </message>
    <message>
        <source>File Already Exists</source>
        <translation>Datei existiert bereits</translation>
    </message>
    <message>
        <source>There is not enough free space for &quot;%1&quot;: it needs %2, and %3 is free. Nothing was written.</source>
        <translation>Für »%1« ist nicht genug Speicherplatz frei: Benötigt werden %2, frei sind %3. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Not Enough Space</source>
        <translation>Nicht genug Speicherplatz</translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started.

Download it again from the start? The part already downloaded is replaced by the new version. Keep the part to leave the file as it is.</source>
        <translation>Die Datei auf dem Server hat sich seit dem Start dieses Downloads geändert.

Soll sie von vorn neu heruntergeladen werden? Der bereits heruntergeladene Teil wird durch die neue Version ersetzt. Mit »Teil behalten« bleibt die Datei, wie sie ist.</translation>
    </message>
    <message>
        <source>Download Again</source>
        <translation>Neu herunterladen</translation>
    </message>
    <message>
        <source>Keep the Part</source>
        <translation>Teil behalten</translation>
    </message>
    <message>
        <source>Open &amp;Containing Folder</source>
        <translation>&amp;Enthaltenden Ordner öffnen</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Gespeichert unter %1</translation>
    </message>
    <message>
        <source>Invalid Digest</source>
        <translation>Ungültige Prüfsumme</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be opened: no program is set up to open it.</source>
        <translation>»%1« kann nicht geöffnet werden: Es ist kein Programm zum Öffnen eingerichtet.</translation>
    </message>
    <message>
        <source>Cannot Open File</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be opened: no program is set up to open it.</source>
        <translation>Der Ordner »%1« kann nicht geöffnet werden: Es ist kein Programm zum Öffnen eingerichtet.</translation>
    </message>
    <message>
        <source>Cannot Open Folder</source>
        <translation>Ordner kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Download Completed, %1 verified</source>
        <translation>Download abgeschlossen, %1 geprüft</translation>
    </message>
    <message>
        <source>Download Failed: digest mismatch</source>
        <translation>Download fehlgeschlagen: Prüfsumme stimmt nicht überein</translation>
    </message>
    <message>
        <source>Digest Mismatch</source>
        <translation>Prüfsumme stimmt nicht überein</translation>
    </message>
    <message>
        <source>%1

&quot;%2&quot; was kept as downloaded.</source>
        <translation>%1

»%2« wurde so behalten, wie es heruntergeladen wurde.</translation>
    </message>
    <message>
        <source>The file was removed or moved, so the download cannot continue.</source>
        <translation>Die Datei wurde gelöscht oder verschoben, daher kann der Download nicht fortgesetzt werden.</translation>
    </message>
    <message>
        <source>The partly downloaded file &quot;%1&quot; was removed or moved, so the download cannot continue.</source>
        <translation>Die teilweise heruntergeladene Datei »%1« wurde gelöscht oder verschoben, daher kann der Download nicht fortgesetzt werden.</translation>
    </message>
    <message>
        <source>Download Completed, matches the server&apos;s %1</source>
        <translation>Download abgeschlossen, stimmt mit der %1-Prüfsumme des Servers überein</translation>
    </message>
    <message>
        <source>(Through the proxy %1, from %2.)</source>
        <translation>(Über den Proxy %1, aus %2.)</translation>
    </message>
    <message>
        <source>%1 (The answer came through the proxy %2, from %3.)</source>
        <translation>%1 (Die Antwort kam über den Proxy %2, aus %3.)</translation>
    </message>
    <message>
        <source>Connecting to %1… (attempt %2)</source>
        <translation>Verbindung zu %1 wird hergestellt… (Versuch %2)</translation>
    </message>
    <message>
        <source>This download cannot be paused: the server sends the file without its length and gave no way to ask for the rest of this same file later.</source>
        <translation>Dieser Download kann nicht angehalten werden: Der Server sendet die Datei ohne ihre Länge und bietet keinen Weg, den Rest genau dieser Datei später anzufordern.</translation>
    </message>
    <message>
        <source>Cannot Pause</source>
        <translation>Anhalten nicht möglich</translation>
    </message>
    <message>
        <source>&amp;Limit Speed…</source>
        <translation>&amp;Geschwindigkeit begrenzen…</translation>
    </message>
    <message>
        <source>Limited to %1</source>
        <translation>Begrenzt auf %1</translation>
    </message>
    <message>
        <source>The speed limit holds in this window, but it could not be kept for the next ones: %1</source>
        <translation>Die Geschwindigkeitsbegrenzung gilt in diesem Fenster, konnte aber nicht für die nächsten gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Cannot Keep the Speed Limit</source>
        <translation>Geschwindigkeitsbegrenzung kann nicht gespeichert werden</translation>
    </message>
    <message numerus="yes">
        <source>%n connections</source>
        <translation>
            <numerusform>%n Verbindung</numerusform>
            <numerusform>%n Verbindungen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>OutputFile</name>
    <message>
        <source>The file system of the file keeps no extended attributes, so which parts of it are stored cannot be kept with it.</source>
        <translation>Das Dateisystem der Datei hat keine erweiterten Attribute, daher kann nicht bei ihr festgehalten werden, welche Teile von ihr gespeichert sind.</translation>
    </message>
    <message>
        <source>Which parts of the file are stored could not be kept with it.</source>
        <translation>Welche Teile der Datei gespeichert sind, konnte nicht bei ihr festgehalten werden.</translation>
    </message>
</context>
<context>
    <name>PROBas</name>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
</context>
<context>
    <name>PartialFile</name>
    <message>
        <source>&quot;%1&quot; cannot be continued: it does not exist or is no file.</source>
        <translation>»%1« kann nicht fortgesetzt werden: Es existiert nicht oder ist keine Datei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be continued: it does not say where it was downloaded from (it has no user.xdg.origin.url attribute).</source>
        <translation>»%1« kann nicht fortgesetzt werden: Es ist nicht vermerkt, woher es heruntergeladen wurde (das Attribut user.xdg.origin.url fehlt).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be continued: the address it says it came from is no web address that can be downloaded.</source>
        <translation>»%1« kann nicht fortgesetzt werden: Die vermerkte Herkunftsadresse ist keine Webadresse, von der heruntergeladen werden kann.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is already complete: nothing is left to download.</source>
        <translation>»%1« ist bereits vollständig: Es ist nichts mehr herunterzuladen.</translation>
    </message>
</context>
<context>
    <name>ProgressTimers</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>%1 kB/s</source>
        <translation>%1 kB/s</translation>
    </message>
</context>
<context>
    <name>ProxyFromEnvironment</name>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; is neither a host, a domain nor an address range.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: »%2« ist weder ein Rechner noch eine Domain noch ein Adressbereich.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: it holds blanks or control characters.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: Sie enthält Leer- oder Steuerzeichen.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; is not a proxy address.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: »%2« ist keine Proxy-Adresse.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; holds more than a host and a port.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: »%2« enthält mehr als einen Rechner und einen Port.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; names no host.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: »%2« nennt keinen Rechner.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; names no usable port.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: »%2« nennt keinen verwendbaren Port.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: SOCKS4 proxies are not supported; a SOCKS5 proxy is named as socks5:// or socks5h://.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: SOCKS4-Proxys werden nicht unterstützt; ein SOCKS5-Proxy wird als socks5:// oder socks5h:// angegeben.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: only http://, socks5:// and socks5h:// proxies are supported, not %2://.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: Nur http://-, socks5://- und socks5h://-Proxys werden unterstützt, nicht %2://.</translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: a SOCKS5 user name must be 1 to 255 bytes long, and its password at most 255.</source>
        <translation>Die Proxy-Einstellung %1 kann nicht verwendet werden: Ein SOCKS5-Benutzername muss 1 bis 255 Bytes lang sein und sein Passwort höchstens 255.</translation>
    </message>
    <message>
        <source>the desktop&apos;s settings</source>
        <translation>den Einstellungen der Arbeitsumgebung</translation>
    </message>
</context>
<context>
    <name>RateText</name>
    <message>
        <source>&quot;%1&quot; is no rate: give bytes a second, or a number with k, m or g for 1024, 1024² or 1024³ of them, such as 500k or 1.5M.</source>
        <translation>»%1« ist keine Rate: Geben Sie Bytes pro Sekunde an, oder eine Zahl mit k, m oder g für 1024, 1024² oder 1024³ davon, etwa 500k oder 1.5M.</translation>
    </message>
    <message>
        <source>%1 is more than a rate can be limited to (at most 1T, a tebibyte a second).</source>
        <translation>%1 ist mehr, als eine Rate begrenzt werden kann (höchstens 1T, ein Tebibyte pro Sekunde).</translation>
    </message>
    <message>
        <source>%1 is less than a byte a second; 0 is no limit.</source>
        <translation>%1 ist weniger als ein Byte pro Sekunde; 0 bedeutet keine Begrenzung.</translation>
    </message>
</context>
<context>
    <name>Redirect</name>
    <message>
        <source>The server at %1 redirected the download to more than one place. It was not followed.</source>
        <translation>Der Server %1 hat den Download an mehr als ein Ziel umgeleitet. Der Umleitung wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to an address that holds blanks or control characters. It was not followed.</source>
        <translation>Der Server %1 hat den Download an eine Adresse umgeleitet, die Leer- oder Steuerzeichen enthält. Der Umleitung wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which is not a valid address. It was not followed.</source>
        <translation>Der Server %1 hat den Download nach »%2« umgeleitet, das keine gültige Adresse ist. Der Umleitung wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which is not an http or https address. It was not followed.</source>
        <translation>Der Server %1 hat den Download nach »%2« umgeleitet, das keine http- oder https-Adresse ist. Der Umleitung wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the secure download to the insecure address &quot;%2&quot; (from https to http). It was not followed.</source>
        <translation>Der Server %1 hat den sicheren Download an die unsichere Adresse »%2« umgeleitet (von https nach http). Der Umleitung wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which names no host. It was not followed.</source>
        <translation>Der Server %1 hat den Download nach »%2« umgeleitet, das keinen Rechner nennt. Der Umleitung wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The download was redirected more than %1 times (too many redirects). The last redirect, from %2 to &quot;%3&quot;, was not followed.</source>
        <translation>Der Download wurde mehr als %1-mal umgeleitet (zu viele Umleitungen). Der letzten Umleitung von %2 nach »%3« wurde nicht gefolgt.</translation>
    </message>
    <message>
        <source>The server at %1 redirected the download in an answer whose fields can be read in more than one way (a field name followed by a blank, or a length that is not one whole number). It was not followed.</source>
        <translation>Der Server %1 hat den Download mit einer Antwort umgeleitet, deren Felder sich auf mehr als eine Weise lesen lassen (ein Feldname, dem ein Leerzeichen folgt, oder eine Länge, die keine ganze Zahl ist). Der Umleitung wurde nicht gefolgt.</translation>
    </message>
</context>
<context>
    <name>Response</name>
    <message>
        <source>The server&apos;s answer is not an HTTP response.</source>
        <translation>Die Antwort des Servers ist keine HTTP-Antwort.</translation>
    </message>
    <message>
        <source>The server answered with a part of the file that was not asked for: %1</source>
        <translation>Der Server hat mit einem Teil der Datei geantwortet, der nicht angefordert wurde: %1</translation>
    </message>
    <message>
        <source>The server answered: %1</source>
        <translation>Der Server hat geantwortet: %1</translation>
    </message>
    <message>
        <source>The server sent the file in an encoding that cannot be stored: %1</source>
        <translation>Der Server hat die Datei in einer Kodierung gesendet, die nicht gespeichert werden kann: %1</translation>
    </message>
    <message>
        <source>The server sent the file in a transfer coding that cannot be read (%1): %2</source>
        <translation>Der Server hat die Datei in einer Übertragungskodierung gesendet, die nicht gelesen werden kann (%1): %2</translation>
    </message>
    <message>
        <source>The server&apos;s answer gives both a length and chunks, which contradict each other: %1</source>
        <translation>Die Antwort des Servers gibt sowohl eine Länge als auch Chunks an, die einander widersprechen: %1</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not usable: a field name in it is followed by a blank before its colon, which other programs read differently: %1</source>
        <translation>Die Antwort des Servers ist nicht verwendbar: Einem Feldnamen darin folgt vor seinem Doppelpunkt ein Leerzeichen, was andere Programme anders lesen: %1</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not usable: its Content-Length is not one whole number: %1</source>
        <translation>Die Antwort des Servers ist nicht verwendbar: Ihre Content-Length ist nicht eine einzige ganze Zahl: %1</translation>
    </message>
</context>
<context>
    <name>SavePath</name>
    <message>
        <source>The path is too long: a path can have at most %1 bytes, and this one has %2.</source>
        <translation>Der Pfad ist zu lang: Ein Pfad darf höchstens %1 Bytes haben, dieser hat %2.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a folder, so nothing can be saved in it.</source>
        <translation>»%1« ist kein Ordner, daher kann darin nichts gespeichert werden.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; does not exist.</source>
        <translation>Der Ordner »%1« existiert nicht.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is too long: a file name can have at most %2 bytes, and this one has %3.</source>
        <translation>Der Name »%1« ist zu lang: Ein Dateiname darf höchstens %2 Bytes haben, dieser hat %3.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; is on a read-only volume: nothing can be saved in it.</source>
        <translation>Der Ordner »%1« liegt auf einem schreibgeschützten Datenträger: Darin kann nichts gespeichert werden.</translation>
    </message>
    <message>
        <source>You have no permission to save in the folder &quot;%1&quot;.</source>
        <translation>Sie haben keine Berechtigung, im Ordner »%1« zu speichern.</translation>
    </message>
    <message>
        <source>Nothing can be saved in the folder &quot;%1&quot;: %2.</source>
        <translation>Im Ordner »%1« kann nichts gespeichert werden: %2.</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings file %1 cannot be written.</source>
        <translation>Die Einstellungsdatei %1 kann nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>SignInDialog</name>
    <message>
        <source>Sign In</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a password.</source>
        <translation>Der Proxy %1 verlangt ein Passwort.</translation>
    </message>
    <message>
        <source>The server %1 asks for a password.</source>
        <translation>Der Server %1 verlangt ein Passwort.</translation>
    </message>
    <message>
        <source>Realm: %1</source>
        <translation>Bereich: %1</translation>
    </message>
    <message>
        <source>The user name or password was not accepted. Try again.</source>
        <translation>Benutzername oder Passwort wurde nicht angenommen. Bitte erneut versuchen.</translation>
    </message>
    <message>
        <source>The connection is not encrypted: the password is sent readable.</source>
        <translation>Die Verbindung ist nicht verschlüsselt: Das Passwort wird lesbar gesendet.</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Remember in the desktop&apos;s password store</source>
        <translation>In der Passwortverwaltung des Desktops &amp;merken</translation>
    </message>
    <message>
        <source>This desktop has no password store: nothing is remembered.</source>
        <translation>Dieser Desktop hat keine Passwortverwaltung: Nichts wird gemerkt.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
</context>
<context>
    <name>Socks5Handshake</name>
    <message>
        <source>The SOCKS proxy %1 cannot be asked for %2: the name is longer than SOCKS allows.</source>
        <translation>Der SOCKS-Proxy %1 kann nicht nach %2 gefragt werden: Der Name ist länger, als SOCKS erlaubt.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 gave an answer that cannot be read.</source>
        <translation>Der SOCKS-Proxy %1 hat eine unlesbare Antwort gegeben.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 asks for a user name and password; they go into %2 as socks5h://user:password@host:port.</source>
        <translation>Der SOCKS-Proxy %1 verlangt einen Benutzernamen und ein Passwort; diese gehören in %2 als socks5h://benutzer:passwort@rechner:port.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 accepts no way of signing in that this program offers.</source>
        <translation>Der SOCKS-Proxy %1 akzeptiert keine der Anmeldearten, die dieses Programm anbietet.</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 did not accept the user name and password in %2.</source>
        <translation>Der SOCKS-Proxy %1 hat den Benutzernamen und das Passwort in %2 nicht akzeptiert.</translation>
    </message>
    <message>
        <source>its rules do not allow it</source>
        <translation>seine Regeln erlauben es nicht</translation>
    </message>
    <message>
        <source>the network is unreachable</source>
        <translation>das Netzwerk ist nicht erreichbar</translation>
    </message>
    <message>
        <source>the host is unreachable</source>
        <translation>der Rechner ist nicht erreichbar</translation>
    </message>
    <message>
        <source>the connection was refused</source>
        <translation>die Verbindung wurde abgelehnt</translation>
    </message>
    <message>
        <source>the time to live expired</source>
        <translation>die Lebensdauer ist abgelaufen</translation>
    </message>
    <message>
        <source>it does not make connections for others</source>
        <translation>er stellt keine Verbindungen für andere her</translation>
    </message>
    <message>
        <source>it cannot reach addresses of this kind</source>
        <translation>er kann Adressen dieser Art nicht erreichen</translation>
    </message>
    <message>
        <source>it failed</source>
        <translation>er ist gescheitert</translation>
    </message>
    <message>
        <source>The SOCKS proxy %1 could not connect to %2: %3.</source>
        <translation>Der SOCKS-Proxy %1 konnte keine Verbindung zu %2 herstellen: %3.</translation>
    </message>
</context>
<context>
    <name>TlsConfiguration</name>
    <message>
        <source>The certificate has expired.</source>
        <translation>Das Zertifikat ist abgelaufen.</translation>
    </message>
    <message>
        <source>The certificate is not valid yet.</source>
        <translation>Das Zertifikat ist noch nicht gültig.</translation>
    </message>
    <message>
        <source>The certificate was issued for another name.</source>
        <translation>Das Zertifikat wurde für einen anderen Namen ausgestellt.</translation>
    </message>
    <message>
        <source>The certificate is self-signed and not trusted.</source>
        <translation>Das Zertifikat ist selbst signiert und nicht vertrauenswürdig.</translation>
    </message>
    <message>
        <source>The certificate is not trusted.</source>
        <translation>Das Zertifikat ist nicht vertrauenswürdig.</translation>
    </message>
    <message>
        <source>The certificate has been revoked.</source>
        <translation>Das Zertifikat wurde widerrufen.</translation>
    </message>
    <message>
        <source>The server sent no certificate.</source>
        <translation>Der Server hat kein Zertifikat gesendet.</translation>
    </message>
    <message>
        <source>The certificate is not meant for a web server.</source>
        <translation>Das Zertifikat ist nicht für einen Webserver bestimmt.</translation>
    </message>
    <message>
        <source>The certificate is damaged or forged.</source>
        <translation>Das Zertifikat ist beschädigt oder gefälscht.</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>a reason Qt gives for refusing a certificate</comment>
        <translation>%1.</translation>
    </message>
    <message>
        <source>%1 names %2, which holds no certificates that can be read.</source>
        <translation>%1 nennt %2, worin keine lesbaren Zertifikate enthalten sind.</translation>
    </message>
    <message>
        <source>The certificate was not accepted.</source>
        <translation>Das Zertifikat wurde nicht akzeptiert.</translation>
    </message>
    <message>
        <source>The certificate&apos;s key is too short to be safe.</source>
        <translation>Der Schlüssel des Zertifikats ist zu kurz, um sicher zu sein.</translation>
    </message>
    <message>
        <source>The key of an authority that vouches for the certificate is too short to be safe.</source>
        <translation>Der Schlüssel einer Stelle, die für das Zertifikat bürgt, ist zu kurz, um sicher zu sein.</translation>
    </message>
    <message>
        <source>The certificate is signed with a digest too weak to be safe, such as SHA-1.</source>
        <translation>Das Zertifikat ist mit einem zu schwachen Hash-Verfahren wie SHA-1 signiert, um sicher zu sein.</translation>
    </message>
    <message>
        <source>The certificate names a host that the authority vouching for it may not certify.</source>
        <translation>Das Zertifikat nennt einen Host, den die Stelle, die dafür bürgt, nicht zertifizieren darf.</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>a reason OpenSSL gives for refusing a certificate</comment>
        <translation>%1.</translation>
    </message>
</context>
<context>
    <name>Transfer</name>
    <message>
        <source>There is not enough free space for the file.</source>
        <translation>Für die Datei ist nicht genug Speicherplatz frei.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name that can be connected to.</source>
        <translation>»%1« ist kein Rechnername, zu dem eine Verbindung hergestellt werden kann.</translation>
    </message>
    <message>
        <source>The URL holds blanks or control characters and cannot be requested.</source>
        <translation>Die URL enthält Leer- oder Steuerzeichen und kann nicht angefordert werden.</translation>
    </message>
    <message>
        <source>The server&apos;s answer has no end to its header.</source>
        <translation>Der Header der Serverantwort hat kein Ende.</translation>
    </message>
    <message>
        <source>A file of this name has appeared since the download was started.</source>
        <translation>Seit dem Start des Downloads ist eine Datei dieses Namens entstanden.</translation>
    </message>
    <message>
        <source>The server closed the connection without a complete answer.</source>
        <translation>Der Server hat die Verbindung ohne vollständige Antwort geschlossen.</translation>
    </message>
    <message>
        <source>The file could not be read back to check its digest: %1</source>
        <translation>Die Datei konnte zur Prüfung ihrer Prüfsumme nicht wieder gelesen werden: %1</translation>
    </message>
    <message>
        <source>The server ended the file&apos;s chunks before the length it announced.</source>
        <translation>Der Server hat die Chunks der Datei vor der angekündigten Länge beendet.</translation>
    </message>
    <message>
        <source>The connection closed before the last of the file&apos;s chunks.</source>
        <translation>Die Verbindung wurde vor dem letzten Chunk der Datei geschlossen.</translation>
    </message>
    <message>
        <source>The server&apos;s answer ended before the end of the file.</source>
        <translation>Die Antwort des Servers endete vor dem Ende der Datei.</translation>
    </message>
    <message>
        <source>Nothing arrived from the server for %1 seconds.</source>
        <translation>Vom Server kam %1 Sekunden lang nichts an.</translation>
    </message>
    <message>
        <source>The server did not answer within %1 seconds.</source>
        <translation>Der Server hat nicht innerhalb von %1 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>The connection closed before the whole file arrived.</source>
        <translation>Die Verbindung wurde geschlossen, bevor die ganze Datei angekommen war.</translation>
    </message>
    <message>
        <source>%1 cannot be resumed: it no longer exists.</source>
        <translation>%1 kann nicht fortgesetzt werden: Die Datei existiert nicht mehr.</translation>
    </message>
    <message>
        <source>%1 cannot be resumed: it is a folder.</source>
        <translation>%1 kann nicht fortgesetzt werden: Es handelt sich um einen Ordner.</translation>
    </message>
    <message>
        <source>%1 cannot be resumed: its length cannot be read.</source>
        <translation>%1 kann nicht fortgesetzt werden: Die Länge der Datei kann nicht ermittelt werden.</translation>
    </message>
    <message>
        <source>The server at %1 asks for a sign-in by &quot;%2&quot;, which is not supported.</source>
        <translation>Der Server %1 verlangt eine Anmeldung per »%2«, die nicht unterstützt wird.</translation>
    </message>
    <message>
        <source>The server at %1 asks for a sign-in, but its challenge cannot be read.</source>
        <translation>Der Server %1 verlangt eine Anmeldung, doch seine Anfrage ist nicht lesbar.</translation>
    </message>
    <message>
        <source>Sign-in was cancelled.</source>
        <translation>Die Anmeldung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a sign-in by &quot;%2&quot;, which is not supported.</source>
        <translation>Der Proxy %1 verlangt eine Anmeldung per »%2«, die nicht unterstützt wird.</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a sign-in, but its challenge cannot be read.</source>
        <translation>Der Proxy %1 verlangt eine Anmeldung, doch seine Anfrage ist nicht lesbar.</translation>
    </message>
</context>
<context>
    <name>TypedUrl</name>
    <message>
        <source>&quot;%1:&quot; addresses cannot be downloaded: only http and https addresses can.</source>
        <translation>»%1:«-Adressen können nicht heruntergeladen werden, nur http- und https-Adressen.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names no host: a web address starts with http:// or https://.</source>
        <translation>Die URL »%1« nennt keinen Rechner: Eine Webadresse beginnt mit http:// oder https://.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names no host.</source>
        <translation>Die URL »%1« nennt keinen Rechner.</translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names the port &quot;%2&quot;, which cannot be: a port is a number from 1 to 65535.</source>
        <translation>Die URL »%1« nennt den Port »%2«, den es nicht geben kann: Ein Port ist eine Zahl von 1 bis 65535.</translation>
    </message>
    <message>
        <source>The host name in &quot;%1&quot; is not one that can be looked up.</source>
        <translation>Der Rechnername in »%1« kann nicht aufgelöst werden.</translation>
    </message>
</context>
<context>
    <name>WaitingText</name>
    <message>
        <source>Offline: trying again when the network is back (attempt %1)</source>
        <translation>Offline: neuer Versuch, sobald das Netzwerk wieder da ist (Versuch %1)</translation>
    </message>
    <message>
        <source>Connection lost: trying again now (attempt %1)</source>
        <translation>Verbindung verloren: neuer Versuch jetzt (Versuch %1)</translation>
    </message>
    <message>
        <source>Connection lost: trying again in %1 s (attempt %2)</source>
        <translation>Verbindung verloren: neuer Versuch in %1 s (Versuch %2)</translation>
    </message>
    <message>
        <source>Connection lost: trying again in %1 min (attempt %2)</source>
        <translation>Verbindung verloren: neuer Versuch in %1 min (Versuch %2)</translation>
    </message>
    <message>
        <source>No data for %1 s: trying again now (attempt %2)</source>
        <translation>Seit %1 s keine Daten: neuer Versuch jetzt (Versuch %2)</translation>
    </message>
    <message>
        <source>No data for %1 s: trying again in %2 s (attempt %3)</source>
        <translation>Seit %1 s keine Daten: neuer Versuch in %2 s (Versuch %3)</translation>
    </message>
    <message>
        <source>No data for %1 s: trying again in %2 min (attempt %3)</source>
        <translation>Seit %1 s keine Daten: neuer Versuch in %2 min (Versuch %3)</translation>
    </message>
    <message>
        <source>Connection refused: trying again now (attempt %1)</source>
        <translation>Verbindung abgelehnt: neuer Versuch jetzt (Versuch %1)</translation>
    </message>
    <message>
        <source>Connection refused: trying again in %1 s (attempt %2)</source>
        <translation>Verbindung abgelehnt: neuer Versuch in %1 s (Versuch %2)</translation>
    </message>
    <message>
        <source>Connection refused: trying again in %1 min (attempt %2)</source>
        <translation>Verbindung abgelehnt: neuer Versuch in %1 min (Versuch %2)</translation>
    </message>
    <message>
        <source>Server not found: trying again now (attempt %1)</source>
        <translation>Server nicht gefunden: neuer Versuch jetzt (Versuch %1)</translation>
    </message>
    <message>
        <source>Server not found: trying again in %1 s (attempt %2)</source>
        <translation>Server nicht gefunden: neuer Versuch in %1 s (Versuch %2)</translation>
    </message>
    <message>
        <source>Server not found: trying again in %1 min (attempt %2)</source>
        <translation>Server nicht gefunden: neuer Versuch in %1 min (Versuch %2)</translation>
    </message>
    <message>
        <source>Connection timed out: trying again now (attempt %1)</source>
        <translation>Zeitüberschreitung der Verbindung: neuer Versuch jetzt (Versuch %1)</translation>
    </message>
    <message>
        <source>Connection timed out: trying again in %1 s (attempt %2)</source>
        <translation>Zeitüberschreitung der Verbindung: neuer Versuch in %1 s (Versuch %2)</translation>
    </message>
    <message>
        <source>Connection timed out: trying again in %1 min (attempt %2)</source>
        <translation>Zeitüberschreitung der Verbindung: neuer Versuch in %1 min (Versuch %2)</translation>
    </message>
    <message>
        <source>Server busy (%1): trying again now (attempt %2)</source>
        <extracomment>%1 is the HTTP status</extracomment>
        <translation>Server ausgelastet (%1): neuer Versuch jetzt (Versuch %2)</translation>
    </message>
    <message>
        <source>Server busy (%1): trying again in %2 s (attempt %3)</source>
        <translation>Server ausgelastet (%1): neuer Versuch in %2 s (Versuch %3)</translation>
    </message>
    <message>
        <source>Server busy (%1): trying again in %2 min (attempt %3)</source>
        <translation>Server ausgelastet (%1): neuer Versuch in %2 min (Versuch %3)</translation>
    </message>
    <message>
        <source>Server error (%1): trying again now (attempt %2)</source>
        <extracomment>%1 is the HTTP status</extracomment>
        <translation>Serverfehler (%1): neuer Versuch jetzt (Versuch %2)</translation>
    </message>
    <message>
        <source>Server error (%1): trying again in %2 s (attempt %3)</source>
        <translation>Serverfehler (%1): neuer Versuch in %2 s (Versuch %3)</translation>
    </message>
    <message>
        <source>Server error (%1): trying again in %2 min (attempt %3)</source>
        <translation>Serverfehler (%1): neuer Versuch in %2 min (Versuch %3)</translation>
    </message>
    <message>
        <source>Download interrupted: trying again now (attempt %1)</source>
        <translation>Download unterbrochen: neuer Versuch jetzt (Versuch %1)</translation>
    </message>
    <message>
        <source>Download interrupted: trying again in %1 s (attempt %2)</source>
        <translation>Download unterbrochen: neuer Versuch in %1 s (Versuch %2)</translation>
    </message>
    <message>
        <source>Download interrupted: trying again in %1 min (attempt %2)</source>
        <translation>Download unterbrochen: neuer Versuch in %1 min (Versuch %2)</translation>
    </message>
</context>
<context>
    <name>Winsock</name>
    <message>
        <source>The connection timed out.</source>
        <translation>Zeitüberschreitung der Verbindung.</translation>
    </message>
    <message>
        <source>The connection through the proxy %1 timed out.</source>
        <translation>Zeitüberschreitung der Verbindung über den Proxy %1.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name that can be connected to.</source>
        <translation>»%1« ist kein Rechnername, zu dem eine Verbindung hergestellt werden kann.</translation>
    </message>
    <message>
        <source>Secure connections are not available: the TLS library could not be loaded.</source>
        <translation>Sichere Verbindungen sind nicht verfügbar: Die TLS-Bibliothek konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>The proxy %1 gave an answer that cannot be read.</source>
        <translation>Der Proxy %1 hat eine unlesbare Antwort gegeben.</translation>
    </message>
    <message>
        <source>The proxy %1 asks for a user name and password (%2); they go into %3 as http://user:password@host:port.</source>
        <translation>Der Proxy %1 verlangt einen Benutzernamen und ein Passwort (%2); diese gehören in %3 als http://benutzer:passwort@rechner:port.</translation>
    </message>
    <message>
        <source>The proxy %1 did not accept the user name and password in %2 (%3).</source>
        <translation>Der Proxy %1 hat den Benutzernamen und das Passwort in %2 nicht akzeptiert (%3).</translation>
    </message>
    <message>
        <source>The proxy %1 refused to connect to %2 (%3).</source>
        <translation>Der Proxy %1 hat die Verbindung zu %2 verweigert (%3).</translation>
    </message>
    <message>
        <source>The connection to %1 broke off (%2), so what arrived may be incomplete.</source>
        <translation>Die Verbindung zu %1 ist abgebrochen (%2), daher kann das Angekommene unvollständig sein.</translation>
    </message>
    <message>
        <source>The secure connection to %1 was cut off before its proper end, so what arrived may be incomplete.</source>
        <translation>Die sichere Verbindung zu %1 wurde vor ihrem ordentlichen Ende getrennt, daher kann das Angekommene unvollständig sein.</translation>
    </message>
    <message>
        <source>The proxy %1 closed the connection before it was made.</source>
        <translation>Der Proxy %1 hat die Verbindung geschlossen, bevor sie hergestellt war.</translation>
    </message>
    <message>
        <source>The server closed the connection before it was secure.</source>
        <translation>Der Server hat die Verbindung geschlossen, bevor sie sicher war.</translation>
    </message>
    <message>
        <source>The connection closed before it was made.</source>
        <translation>Die Verbindung wurde geschlossen, bevor sie hergestellt war.</translation>
    </message>
    <message>
        <source>%1 No secure connection was made.</source>
        <comment>%1: why, in whole sentences</comment>
        <translation>%1 Es wurde keine sichere Verbindung hergestellt.</translation>
    </message>
    <message>
        <source>The secure connection failed: the server did not answer in TLS. It may serve only plain http on that port.</source>
        <translation>Die sichere Verbindung ist fehlgeschlagen: Der Server hat nicht mit TLS geantwortet. Möglicherweise bietet er auf diesem Port nur unverschlüsseltes http an.</translation>
    </message>
    <message>
        <source>The secure connection failed: %1</source>
        <translation>Die sichere Verbindung ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The proxy %1 (from %2) could not be reached: %3.</source>
        <translation>Der Proxy %1 (aus %2) ist nicht erreichbar: %3.</translation>
    </message>
    <message>
        <source>The connection to %1 closed before its end was read, so what arrived may be incomplete.</source>
        <translation>Die Verbindung zu %1 wurde geschlossen, bevor ihr Ende gelesen wurde, daher kann das Angekommene unvollständig sein.</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Quorvel Software Inc.</source>
        <translation>Quorvel Software Inc.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;System Info...</source>
        <translation>&amp;Systeminformationen …</translation>
    </message>
    <message>
        <source>This is a simple demonstration of how to download binary files and display information pertaining to the download such as download speed, size, progress, estimated time left and etc. Fetchmere is a small example, and its source code is documented so that other programmers can learn from it. Thank you for downloading Fetchmere and reading its source. You may use and change the source code in your own programs and pass it on freely, as long as this note stays with it.
</source>
        <translation>Dies ist eine einfache Vorführung, wie man Binärdateien herunterlädt und Angaben zum Download anzeigt, etwa Geschwindigkeit, Größe, Fortschritt, geschätzte Restzeit usw. Fetchmere ist ein kleines Beispiel, und sein Quelltext ist dokumentiert, damit andere Programmierer daraus lernen können. Danke, dass Sie Fetchmere heruntergeladen und seinen Quelltext gelesen haben. Sie dürfen den Quelltext in eigenen Programmen verwenden, ändern und frei weitergeben, solange dieser Hinweis dabei bleibt.
</translation>
    </message>
    <message>
        <source>System Information Is Unavailable At This Time</source>
        <translation>Systeminformationen sind derzeit nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>frmExist</name>
    <message>
        <source>File Exists!</source>
        <translation>Datei existiert!</translation>
    </message>
    <message>
        <source>File Already Exists What Would You Like To Do?</source>
        <translation>Die Datei existiert bereits. Was möchten Sie tun?</translation>
    </message>
    <message>
        <source>&amp;Overwrite</source>
        <translation>Ü&amp;berschreiben</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>%1 Nothing was downloaded.</source>
        <comment>%1: why, a whole sentence</comment>
        <translation>%1 Es wurde nichts heruntergeladen.</translation>
    </message>
</context>
<context>
    <name>frmLimitSpeed</name>
    <message>
        <source>Limit Speed</source>
        <translation>Geschwindigkeit begrenzen</translation>
    </message>
    <message>
        <source>&amp;No limit</source>
        <translation>&amp;Keine Begrenzung</translation>
    </message>
    <message>
        <source>&amp;Limit to:</source>
        <translation>&amp;Begrenzen auf:</translation>
    </message>
    <message>
        <source>Speed limit</source>
        <translation>Geschwindigkeitsbegrenzung</translation>
    </message>
    <message>
        <source>kB/s</source>
        <translation>kB/s</translation>
    </message>
    <message>
        <source>MB/s</source>
        <translation>MB/s</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>%1 MB/s</source>
        <translation>%1 MB/s</translation>
    </message>
    <message>
        <source>%1 kB/s</source>
        <translation>%1 kB/s</translation>
    </message>
</context>
<context>
    <name>frmSave</name>
    <message>
        <source>Save File To....</source>
        <translation>Datei speichern unter …</translation>
    </message>
    <message>
        <source>Select Drive:</source>
        <translation>Laufwerk wählen:</translation>
    </message>
    <message>
        <source>Select Folder:</source>
        <translation>Ordner wählen:</translation>
    </message>
    <message>
        <source>Current Files:</source>
        <translation>Vorhandene Dateien:</translation>
    </message>
    <message>
        <source>Location Path To File:</source>
        <translation>Pfad der Datei:</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>The drive %1 is not ready: it is no longer mounted. The folder list stays on %2.</source>
        <translation>Das Laufwerk %1 ist nicht bereit: Es ist nicht mehr eingehängt. Die Ordnerliste bleibt bei %2.</translation>
    </message>
    <message>
        <source>Enter the path of the file to save to.</source>
        <translation>Geben Sie den Pfad der Datei ein, in die gespeichert werden soll.</translation>
    </message>
    <message>
        <source>%1 is a folder. Add the name of the file to save to.</source>
        <translation>%1 ist ein Ordner. Fügen Sie den Namen der Datei hinzu, in die gespeichert werden soll.</translation>
    </message>
    <message>
        <source>%1 cannot be overwritten: deleting it failed (%2).</source>
        <translation>%1 kann nicht überschrieben werden: Das Löschen ist fehlgeschlagen (%2).</translation>
    </message>
</context>
</TS>
