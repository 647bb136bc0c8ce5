"""The platform's answers for the larger benchmark rows (bench/measure.py):
one page of file records, the pages of a long workflow list, the look-ups of
a workflow run, and the input tables of that run. The shapes follow what the
platform sends: numbers as text where it sends text, optional fields partly
empty."""
import csv
import json
import re

from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DATA_PARENT = "/Files/run"
WORKFLOW_PAGE = 1000  # the page size of `workflow ls --all`


def record_keys():
    """The 78 member names of a file record, in wire order."""
    text = (ROOT / "src/data/record_fields.inc").read_text()
    return re.findall(r'X\(\w+, "(\w+)", [SIF]', text)


def file_record(keys, i):
    r = {k: ("v%d" % (i % 97) if (n + i) % 3 else "") for n, k in enumerate(keys)}
    name = "sample_%05d_R%d.fastq.gz" % (i, 1 + i % 2)
    r.update({"id": "1790%012d" % i, "parentId": "1790000000000001", "metadataParentId": "1790000000000002",
              "name": name, "menuName": "", "searchName": name, "dataType": 1 if i % 10 == 0 else 0,
              "fileSize": str(1000003 * i), "createTime": "2024-05-06 07:08:09", "creator": "alice",
              "path": DATA_PARENT + "/" + name, "menuPath": DATA_PARENT, "systemType": "0", "sequence": str(i)})
    return r


def data_page(records):
    """One answer of the metadata query holding `records` full records."""
    keys = record_keys()
    page = {"code": 0, "msg": "ok", "data": {"total": records, "records": [file_record(keys, i) for i in range(records)]}}
    return json.dumps(page, separators=(",", ":"))


def workflow(i):
    return {"id": "wf-%05d" % i, "name": "pipeline_%05d" % i, "user_name": "alice",
            "create_at": "2024-03-05T07:08:09.123456",
            "version_list": [{"official_workflow": "yes" if i % 7 == 0 else "no", "workflow_tag": "rna,qc",
                              "billing_type": "0", "description": "Reads to counts, run %d" % i}]}


def workflow_rules(total):
    """Rules answering every page of a project's workflow list of `total`."""
    rules = []
    for offset in range(0, max(total, 1), WORKFLOW_PAGE):
        n = min(WORKFLOW_PAGE, total - offset)
        body = {"count": total, "workflow_list": [workflow(offset + k) for k in range(n)]}
        rules.append({"method": "GET", "path": "/workflow/api/v1/workflows/", "query": {"offset": str(offset)},
                      "body": json.dumps(body, separators=(",", ":"))})
    return rules


def run_rules():
    """The look-ups and the submission of `workflow run -n echo_hello`."""
    detail = {"workflowid": "WF1", "workflowname": "echo_hello", "version": "1.2", "official_tag": "v",
              "billing_type": 0, "origin_id": "O7", "inputs": {"call.name": "String", "call.n": "Int (optional)"}}
    tasks = {"code": 0, "data": {"records": [{"taskId": "T%d" % i} for i in range(1, 3)]}}
    return [
        {"method": "GET", "path": "/api/billing/vornBillingProject/listRecord",
         "body": {"code": 0, "data": [{"billing": {"balance": "100000"}}]}},
        {"method": "GET", "path": "/workflow/api/v1/workflows/findWorkflowDetail/", "body": detail},
        {"method": "POST", "path": "/api/task/vornTask/saveBatchWorkflow", "body": {"code": 0, "data": "B123"}},
        {"method": "POST", "path": "/api/task/vornTask/userPageTasks", "body": tasks},
    ]


def write_table(path, rows):
    """An input table of `rows` samples for the run above."""
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["id", "name", "n"])
        for i in range(rows):
            w.writerow(["S%05d" % i, "sample_%05d" % i, i])
