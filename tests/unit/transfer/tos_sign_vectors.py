#!/usr/bin/env python3
"""Prints the request-signing vectors that signer_test.cpp keeps as data.

Written on its own from the signing rules (TOS4-HMAC-SHA256), sharing no code
with the C++ signer, so the two check each other:
  canonical request = method, encoded path, sorted query, "name:value" lines
    of the signed headers (lower-case names, sorted), an empty line, the
    ";"-joined names, the payload hash, joined by "\n";
  string to sign = "TOS4-HMAC-SHA256", date-time, "<date>/<region>/tos/request",
    hex SHA-256 of the canonical request, joined by "\n";
  signing key = HMAC-SHA256 chain from the bare secret over the date, the
    region, "tos" and "request"; signature = hex HMAC of the string to sign.
Percent-encoding: A-Za-z0-9-_.~ kept (and "/" in paths), every other byte as
%XX with upper-case hex.
"""
import hashlib
import hmac

UNRESERVED = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~")


def encode(text, keep_slash):
    out = []
    for b in text.encode("utf-8"):
        if b in UNRESERVED or (keep_slash and b == ord("/")):
            out.append(chr(b))
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def hmac256(key, msg):
    return hmac.new(key, msg.encode("utf-8"), hashlib.sha256).digest()


def sign(case):
    date_time = case["date_time"]
    date = date_time[:8]
    headers = {k.lower(): v.strip() for k, v in case["headers"].items()}
    if case["token"]:
        headers["x-tos-security-token"] = case["token"]
    names = sorted(headers)
    query = "&".join(encode(k, False) + "=" + encode(v, False) for k, v in sorted(case["query"]))
    canonical = "\n".join(
        [case["method"], encode(case["path"], True), query]
        + [n + ":" + headers[n] for n in names]
        + ["", ";".join(names), case["payload_hash"]]
    )
    scope = date + "/" + case["region"] + "/tos/request"
    to_sign = "\n".join(["TOS4-HMAC-SHA256", date_time, scope,
                         hashlib.sha256(canonical.encode("utf-8")).hexdigest()])
    key = case["secret"].encode("utf-8")
    for part in (date, case["region"], "tos", "request"):
        key = hmac256(key, part)
    signature = hmac.new(key, to_sign.encode("utf-8"), hashlib.sha256).hexdigest()
    auth = ("TOS4-HMAC-SHA256 Credential=%s/%s,SignedHeaders=%s,Signature=%s"
            % (case["ak"], scope, ";".join(names), signature))
    return canonical, to_sign, signature, auth


EMPTY_SHA = hashlib.sha256(b"").hexdigest()
BODY = '{"Parts":[{"PartNumber":1,"ETag":"\\"e1\\""}]}'
CASES = [
    dict(name="put object, no token", method="PUT", path="/bkt/u/webUpload/2024/S01/a.fq", query=[],
         headers={"Host": "127.0.0.1:19000", "X-Tos-Date": "20240102T030405Z",
                  "X-Tos-Content-Sha256": "UNSIGNED-PAYLOAD"},
         payload_hash="UNSIGNED-PAYLOAD", token=""),
    dict(name="put object with token, key with blank and slashes", method="PUT", path="/bkt//x/y/a b+c.fq",
         query=[], headers={"Host": "127.0.0.1:19000", "X-Tos-Date": "20240102T030405Z",
                            "X-Tos-Content-Sha256": "UNSIGNED-PAYLOAD"},
         payload_hash="UNSIGNED-PAYLOAD", token="sts/TOKEN+1=="),
    dict(name="create upload with token", method="POST", path="/dir/a.fq", query=[("uploads", "")],
         headers={"Host": "bkt.tos-cn-beijing.example.com", "X-Tos-Date": "20240102T030405Z",
                  "X-Tos-Content-Sha256": EMPTY_SHA},
         payload_hash=EMPTY_SHA, token="sts/TOKEN+1=="),
    dict(name="upload part, query sorted and encoded", method="PUT", path="/bkt/a.fq",
         query=[("uploadId", "u/1+2=="), ("partNumber", "3")],
         headers={"Host": "[::1]:9", "X-Tos-Date": "20240102T030405Z",
                  "X-Tos-Content-Sha256": "UNSIGNED-PAYLOAD"},
         payload_hash="UNSIGNED-PAYLOAD", token=""),
    dict(name="complete with content type and token", method="POST", path="/bkt/a.fq",
         query=[("uploadId", "U1")],
         headers={"Host": "127.0.0.1:19000", "Content-Type": "application/json",
                  "X-Tos-Date": "20240102T030405Z",
                  "X-Tos-Content-Sha256": hashlib.sha256(BODY.encode()).hexdigest()},
         payload_hash=hashlib.sha256(BODY.encode()).hexdigest(), token="sts/TOKEN+1=="),
]

for case in CASES:
    case.update(ak="AKLTtest", secret="c2VjcmV0/KEY+1", region="cn-beijing", date_time="20240102T030405Z")
    canonical, to_sign, signature, auth = sign(case)
    print("// " + case["name"])
    print("canonical:", repr(canonical))
    print("to_sign:  ", repr(to_sign))
    print("signature:", signature)
    print("auth:     ", auth)
    print()
