<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AccessibleNames</name>
    <message>
        <source>URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Received size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Elapsed time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Response header</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Downloads one file over HTTP and shows its progress.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file to download: put in the URL box, then asked where to save it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only one URL can be given; %1 were.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Download Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExpectedDigest</name>
    <message>
        <source>%1 names the digest algorithm &quot;%2&quot;, which cannot be checked; sha256, sha512, sha384, sha1 and md5 can.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 gives a %2 digest that is not %3 hexadecimal digits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--checksum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 gives the %2 digest %3, but %4 gives %5.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileHasher</name>
    <message>
        <source>The digest cannot be computed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is shorter than the bytes stored in it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Quorvel Software Fetchmere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the url in which the file is located:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File Download Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recieved Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Remaining:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Elapsed Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Show Header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Downloader</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quorvel Software Webpage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the URL of the file to download.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; holds blanks or control characters and cannot be requested.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transfer Aborted!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server did not accept resuming.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Resuming Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (The answer came through the proxy %2.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Save File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is gone or cannot be read, so the download cannot continue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started, so the part already downloaded cannot be continued. &quot;%1&quot; was left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Changed on Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A file named &quot;%1&quot; was made by another program or window after this download was started. It was left as it is, and nothing was downloaded into it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Already Exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough free space for &quot;%1&quot;: it needs %2, and %3 is free. Nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Enough Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started.

Download it again from the start? The part already downloaded is replaced by the new version. Keep the part to leave the file as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the Part</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PROBas</name>
    <message>
        <source>%1 Bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgressTimers</name>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProxyFromEnvironment</name>
    <message>
        <source>The proxy setting %1 cannot be used: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds blanks or control characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a proxy address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only http:// proxies are supported, not %1://</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds more than a host and a port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no usable port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy setting %1 cannot be used: &quot;%2&quot; is neither a host, a domain nor an address range.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Redirect</name>
    <message>
        <source>The server at %1 redirected the download to more than one place. It was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to an address that holds blanks or control characters. It was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which is not a valid address. It was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which is not an http or https address. It was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server at %1 redirected the secure download to the insecure address &quot;%2&quot; (from https to http). It was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server at %1 redirected the download to &quot;%2&quot;, which names no host. It was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download was redirected more than %1 times (too many redirects). The last redirect, from %2 to &quot;%3&quot;, was not followed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Response</name>
    <message>
        <source>The server&apos;s answer is not an HTTP response.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server answered with a part of the file that was not asked for: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server answered: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent the file in an encoding that cannot be stored: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TlsConfiguration</name>
    <message>
        <source>The certificate has expired.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate is not valid yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate was issued for another name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate is self-signed and not trusted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate is not trusted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate has been revoked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server sent no certificate.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate is not meant for a web server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate is damaged or forged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>a reason Qt gives for refusing a certificate</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 names %2, which holds no certificates that can be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate was not accepted.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Transfer</name>
    <message>
        <source>it no longer exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its length cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough free space for the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name that can be connected to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The URL holds blanks or control characters and cannot be requested.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s answer has no end to its header.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server did not accept resuming.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file on the server has changed since this download started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A file of this name has appeared since the download was started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection without a complete answer.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TypedUrl</name>
    <message>
        <source>&quot;%1:&quot; addresses cannot be downloaded: only http and https addresses can.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names no host: a web address starts with http:// or https://.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names no host.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The URL &quot;%1&quot; names the port &quot;%2&quot;, which cannot be: a port is a number from 1 to 65535.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The host name in &quot;%1&quot; is not one that can be looked up.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Winsock</name>
    <message>
        <source>The connection timed out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection through the proxy %1 timed out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name that can be connected to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure connections are not available: the TLS library could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy %1 gave an answer that cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy %1 asks for a user name and password (%2); they go into %3 as http://user:password@host:port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy %1 did not accept the user name and password in %2 (%3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy %1 refused to connect to %2 (%3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to %1 broke off (%2), so what arrived may be incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secure connection to %1 was cut off before its proper end, so what arrived may be incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy %1 closed the connection before it was made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection before it was secure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection closed before it was made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>closed without its end being read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 No secure connection was made.</source>
        <comment>%1: why, in whole sentences</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secure connection failed: the server did not answer in TLS. It may serve only plain http on that port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secure connection failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The proxy %1 (from %2) could not be reached: %3.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvel Software Inc.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;System Info...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is a simple demonstration of how to download binary files and display information pertaining to the download such as download speed, size, progress, estimated time left and etc. Fetchmere is a small example, and its source code is documented so that other programmers can learn from it. Thank you for downloading Fetchmere and reading its source. You may use and change the source code in your own programs and pass it on freely, as long as this note stays with it.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Information Is Unavailable At This Time</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmExist</name>
    <message>
        <source>File Exists!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Already Exists What Would You Like To Do?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Overwrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Nothing was downloaded.</source>
        <comment>%1: why, a whole sentence</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmSave</name>
    <message>
        <source>Save File To....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Files:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location Path To File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive %1 is not ready: it is no longer mounted. The folder list stays on %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the path of the file to save to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a folder. Add the name of the file to save to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be overwritten: deleting it failed (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be resumed: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
